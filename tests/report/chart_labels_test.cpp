// Every chart keeps its labels apart. Each chart is drawn for ordinary and
// awkward inputs (long texts, negative, tiny and huge values, many points);
// its text elements are read back from the SVG and measured in the charts'
// font (the same advance widths the charts are laid out with), and then no
// two labels may overlap, none may cross a plot's frame (it lies inside or
// outside) and none may leave the canvas. A negative number is written with
// the minus sign.
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/optimize.h"
#include "analysis/sensitivity.h"
#include "analysis/tolerance.h"
#include "calc/fields.h"
#include "calc/root_stresses.h"
#include "report/optimize_chart.h"
#include "report/sweep_chart.h"
#include "report/text_metrics.h"
#include "report/tolerance_chart.h"
#include "report/tornado_chart.h"

namespace firtree::report {
namespace {

// ---------------------------------------------------------------------------
// Reading a chart back: its canvas, its labels with their boxes, its frames.

struct Label {
  std::string text;
  // Left, top, right and bottom in the SVG's user units, with y growing downwards.
  Box box;
};

// What Read takes out of one SVG and LabelFaults then judges. Nothing else of the chart is kept,
// so lines, bars and circles play no part in the check.
struct Drawing {
  Box canvas;
  std::vector<Label> labels;
  std::vector<Box> frames;
};

// Finds name="value" pairs by searching, not by parsing XML. A name may hold lower-case letters
// and hyphens; one with a digit, such as x1, is not picked up. If a name comes twice, the later
// value stays.
std::map<std::string, std::string> Attributes(const std::string& element) {
  static const std::regex attribute("([a-z][a-z-]*)=\"([^\"]*)\"");
  std::map<std::string, std::string> attributes;
  // The iterator points into element and into the static pattern, so both have to outlive the
  // loop. The key and value are copied into the map, which is why the result may outlive them.
  for (std::sregex_iterator it(element.begin(), element.end(), attribute), end; it != end; ++it) {
    attributes[(*it)[1]] = (*it)[2];
  }
  return attributes;
}

// The entry for &amp; has to come last: "&amp;lt;" stands for the text "&lt;", and if the
// ampersand were restored first, the pass for &lt; would go on to turn it into "<". Labels are
// measured by their characters as displayed, so the entities must go before the box is calculated.
std::string Unescaped(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    // Each replacement is shorter than its entity, so the loop ends.
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
      text.replace(at, std::string(entity).size(), character);
    }
  }
  return text;
}

// A missing attribute gives the fallback. One that is present but does not start with a number
// makes std::stod throw, which ends the test with an error instead of measuring at a wrong place.
double Number(const std::map<std::string, std::string>& attributes, const std::string& name,
              double otherwise = 0) {
  const auto it = attributes.find(name);
  return it == attributes.end() ? otherwise : std::stod(it->second);
}

// Reads the root first, because its font size is the fallback for the labels, then the texts in
// document order, then the frames. Without a root element it records a test failure and returns an
// empty drawing.
Drawing Read(const std::string& svg) {
  Drawing drawing;
  static const std::regex root("<svg ([^>]*)>");
  std::smatch match;
  if (!std::regex_search(svg, match, root)) {
    ADD_FAILURE() << "no <svg> element";
    return drawing;
  }
  const auto svgAttributes = Attributes(match[1]);
  drawing.canvas = {0, 0, Number(svgAttributes, "width"), Number(svgAttributes, "height")};
  // Font size is inherited in SVG: a text without its own takes the root's, and 16 serves if the
  // root names none either.
  const double fontSize = Number(svgAttributes, "font-size", 16);

  // Takes text elements that have attributes and plain content. The content may hold no "<", so a
  // label built of nested elements such as tspan would not match and would go unmeasured; a chart
  // that starts to use them needs a wider pattern here.
  static const std::regex text("<text ([^>]*)>([^<]*)</text>");
  // The one transform understood: a move to the anchor point, then a quarter turn anticlockwise,
  // so that the text reads upwards. The numbers are separated by one space and have no exponent.
  static const std::regex turned(R"(translate\(([-0-9.]+) ([-0-9.]+)\) rotate\(-90\))");
  for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
    const auto a = Attributes((*it)[1]);
    const std::string content = Unescaped((*it)[2]);
    const double size = Number(a, "font-size", fontSize);
    const bool bold = a.count("font-weight") && a.at("font-weight") == "bold";
    const std::string anchorName = a.count("text-anchor") ? a.at("text-anchor") : "start";
    // Any value but "middle" and "end" counts as start, which is also SVG's default when the
    // attribute is absent.
    const Anchor anchor = anchorName == "middle" ? Anchor::kMiddle
                          : anchorName == "end"  ? Anchor::kEnd
                                                 : Anchor::kStart;
    std::smatch at;
    if (a.count("transform")) {
      // A named copy, because the match results in at point into this string and are read further
      // down.
      const std::string transform = a.at("transform");
      if (!std::regex_match(transform, at, turned)) {
        // Reported as a failure and not just skipped, since a label left out of the drawing could
        // overlap others without anyone noticing.
        ADD_FAILURE() << "a transform the check does not read: " << transform;
        continue;
      }
      // The translation is the anchor point here; x and y attributes of a turned text are not
      // read.
      drawing.labels.push_back(
          {content, UpTextBox(content, std::stod(at[1]), std::stod(at[2]), size, bold, anchor)});
    } else {
      drawing.labels.push_back(
          {content, TextBox(content, Number(a, "x"), Number(a, "y"), size, bold, anchor)});
    }
  }
  // Recognises a frame by its class, so a chart must write class="frame" on a self-closed rect for
  // its plot to be checked. Other rects, such as bars, are passed over.
  static const std::regex frame("<rect ([^>]*class=\"frame\"[^>]*)/>");
  for (std::sregex_iterator it(svg.begin(), svg.end(), frame), end; it != end; ++it) {
    const auto a = Attributes((*it)[1]);
    const double x = Number(a, "x"), y = Number(a, "y");
    // Turns position and size into edges: x 50 and width 100 become left 50 and right 150.
    drawing.frames.push_back({x, y, x + Number(a, "width"), y + Number(a, "height")});
  }
  return drawing;
}

std::string Describe(const Label& label) {
  std::ostringstream out;
  out << '"' << label.text << "\" [" << label.box.left << ", " << label.box.top << " .. "
      << label.box.right << ", " << label.box.bottom << "]";
  return out.str();
}

// Every fault of the drawing's labels, in words; none when they are apart.
std::vector<std::string> LabelFaults(const Drawing& drawing) {
  std::vector<std::string> faults;
  const std::vector<Label>& labels = drawing.labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (!Inside(labels[i].box, drawing.canvas)) {
      faults.push_back(Describe(labels[i]) + " leaves the canvas");
    }
    for (const Box& frame : drawing.frames) {
      // A label wholly outside has no overlap and one wholly inside passes Inside, so what remains
      // is a label that straddles an edge or encloses the frame.
      if (Overlap(labels[i].box, frame) && !Inside(labels[i].box, frame)) {
        faults.push_back(Describe(labels[i]) + " crosses a frame");
      }
    }
    // Starting after i compares each pair once and never a label with itself.
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      if (Overlap(labels[i].box, labels[j].box)) {
        faults.push_back(Describe(labels[i]) + " overlaps " + Describe(labels[j]));
      }
    }
  }
  // A hyphen-minus before a digit, not within a word: a negative number.
  static const std::regex hyphenated("(^|[^A-Za-z0-9])-[0-9]");
  for (const Label& label : labels) {
    // "-2 %" is caught, as is "(-3". The exponent in "3e-07" and the range in "5-9" are not,
    // because a letter or digit stands before the hyphen.
    if (std::regex_search(label.text, hyphenated)) {
      faults.push_back(Describe(label) + " has a hyphen for a minus sign");
    }
  }
  return faults;
}

void ExpectLabelsApart(const std::string& svg) {
  const Drawing drawing = Read(svg);
  // An empty drawing has no faults, so without this lower limit a chart that wrote no readable
  // text would pass.
  EXPECT_GE(drawing.labels.size(), 2u) << "a chart with hardly a label";
  const std::vector<std::string> faults = LabelFaults(drawing);
  EXPECT_THAT(faults, ::testing::IsEmpty()) << ::testing::PrintToString(faults);
}

// The check itself finds each kind of fault in a small drawing.
TEST(ChartLabelCheck, FindsEachKindOfFault) {
  // Spans 50 to 150 both ways on the 200 by 200 canvas that the loop wraps around each body.
  const std::string frame =
      "<rect class=\"frame\" x=\"50\" y=\"50\" width=\"100\" height=\"100\"/>";
  const struct {
    const char* name;
    std::string body;
    // A part of the expected message, so the wording in LabelFaults and the entries here have to
    // change together.
    const char* fault;  // nullptr: none
  } cases[] = {
      {"apart", "<text x=\"10\" y=\"20\">one</text><text x=\"10\" y=\"40\">two</text>", nullptr},
      {"inside a frame", frame + "<text x=\"60\" y=\"70\">in</text>", nullptr},
      {"overlapping", "<text x=\"10\" y=\"20\">one</text><text x=\"20\" y=\"25\">two</text>",
       "overlaps"},
      {"centred onto another",
       "<text x=\"40\" y=\"20\" text-anchor=\"middle\">long label</text>"
       "<text x=\"60\" y=\"20\">x</text>",
       "overlaps"},
      {"turned over another",
       "<text transform=\"translate(30 120) rotate(-90)\">up the side</text>"
       "<text x=\"20\" y=\"80\">x</text>",
       "overlaps"},
      {"on a frame", frame + "<text x=\"120\" y=\"70\">across</text>", "crosses a frame"},
      {"beyond the right", "<text x=\"180\" y=\"20\">far right</text>", "leaves the canvas"},
      {"above the top", "<text x=\"10\" y=\"5\">high</text>", "leaves the canvas"},
      {"a hyphen for a minus", "<text x=\"10\" y=\"20\">-2 %</text>", "hyphen"},
      {"a minus sign", "<text x=\"10\" y=\"20\">\u22122 %</text>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bodies set no font size, so their labels take the root's 12 and the inheritance in Read
    // is exercised too.
    const std::string svg =
        "<svg width=\"200\" height=\"200\" font-size=\"12\">" + c.body + "</svg>";
    const std::vector<std::string> faults = LabelFaults(Read(svg));
    if (c.fault == nullptr) {
      EXPECT_THAT(faults, ::testing::IsEmpty());
    } else {
      // One matching fault is enough; the drawing may have others besides.
      EXPECT_THAT(faults, ::testing::Contains(::testing::HasSubstr(c.fault)));
    }
  }
}

// ---------------------------------------------------------------------------
// The sweep chart.

std::size_t Input(std::string_view name) { return IndexOf(*FindInputField(name)); }
// The name must be that of an existing result field, because the found field is dereferenced at
// once. The index is used as the subscript of the allowables.
std::size_t Stress(std::string_view name) { return IndexOf(*FindResultField(name)); }

// One drawing of the sweep chart with made-up results: no stress is calculated, so failures and
// extreme values can be placed at chosen designs.
struct SweepCase {
  const char* name;
  const char* input;
  std::vector<double> xs;
  std::function<double(std::size_t i)> stressScale;  // every stress of design i times this
  // Asked first; for a design that fails, stressScale is not called.
  std::function<bool(std::size_t i)> fails;
  std::string message;
  std::vector<std::string> fixed;
  bool allowables;
};

constexpr const char* kDivision = "Floating point division by zero";

std::vector<double> Evenly(double from, double to, std::size_t count) {
  std::vector<double> xs;
  for (std::size_t i = 0; i < count; ++i) {
    xs.push_back(from + (to - from) * static_cast<double>(i) / static_cast<double>(count - 1));
  }
  return xs;
}

std::string SweepSvg(const SweepCase& c) {
  SweepChartData chart;
  chart.field = FindInputField(c.input);
  for (std::size_t i = 0; i < c.xs.size(); ++i) {
    SweepPoint point;
    point.x = c.xs[i];
    std::ostringstream text;
    // Seventeen significant digits identify a double exactly and make awkwardly long texts: 0.1
    // becomes 0.10000000000000001.
    text.precision(17);
    text << c.xs[i];
    point.text = text.str();
    if (c.fails(i)) {
      point.outcome.failureClass = "EZeroDivide";
      // Neighbouring failures differ, so that each is a gap of its own.
      point.outcome.failureMessage = c.message + (i % 4 == 1 ? "" : " again");
    } else {
      const double k = c.stressScale(i);
      // The figures fill the members in their declared order. They lie between 1.9e7 and 1.9e8
      // before scaling; a scale of -1e9 takes the largest to -1.9e17.
      point.outcome.stresses = RootStresses{6.1e7 * k, 1.9e7 * k, 8.1e7 * k, 9.6e7 * k, 3.2e7 * k,
                                            4.3e7 * k, 1.9e8 * k, 2.5e7 * k, 3.4e7 * k};
    }
    chart.points.push_back(point);
  }
  if (c.allowables) {
    chart.allowable[Stress("SectionTotal")] = 1e8;
    chart.allowable[Stress("ToothBending")] = 9e7;
    chart.allowable[Stress("FirstPairBending")] = 1.95e8;
  }
  chart.fixed = c.fixed;
  std::ostringstream out;
  WriteSweepChart(chart, out);
  return out.str();
}

// Gives the longest list of fixed inputs, each with far more digits than a double holds. The value
// is written with a hyphen, which LabelFaults would report if it reached a label unchanged.
std::vector<std::string> EveryInputFixed() {
  std::vector<std::string> fixed;
  for (const InputField& field : kInputFields) {
    fixed.push_back(std::string(field.name) + " = -0.000123456789012345678901234567890");
  }
  return fixed;
}

TEST(ChartLabels, SweepCharts) {
  const auto none = [](std::size_t) { return false; };
  const auto one = [](std::size_t) { return 1.0; };
  // The awkward numbers come from the two scales. Steps of 1.25e-7 on values near 1 need many
  // digits on the axis, and (i - 4) * 1e-11 runs from -4e-11 to 4e-11 with all stresses zero at
  // design 4. With 1000 designs and every other one failed, there are 500 gaps competing for room.
  const SweepCase cases[] = {
      {"few designs, one failed",
       "e2",
       Evenly(0.004, 0.016, 25),
       one,
       [](std::size_t i) { return i == 12; },
       kDivision,
       {},
       true},
      {"many designs, every other failed",
       "e2",
       Evenly(0.004, 0.016, 1000),
       [](std::size_t i) { return 1 + static_cast<double>(i) * 1e-3; },
       [](std::size_t i) { return i % 2 == 1; },
       kDivision,
       {},
       true},
      {"descending, every third failed",
       "e2",
       Evenly(0.016, 0.004, 200),
       one,
       [](std::size_t i) { return i % 3 == 1; },
       kDivision,
       {},
       true},
      {"tiny steps of the input, tiny and negative stresses",
       "Pu",
       Evenly(1.000001, 1.000002, 9),
       [](std::size_t i) { return (static_cast<double>(i) - 4) * 1e-11; },
       none,
       "",
       {},
       true},
      {"huge input and stresses",
       "Cl",
       Evenly(1e8, 1e8 + 8, 9),
       [](std::size_t i) { return -1e9 - static_cast<double>(i); },
       none,
       "",
       {},
       false},
      {"long texts", "Gap", Evenly(-0.0001, 0.0001, 7), one,
       [](std::size_t i) { return i == 3 || i == 4; },
       "Floating point division by zero in a step with a very long description of what went "
       "wrong, longer than any panel is high and wider than the canvas when written out whole",
       EveryInputFixed(), true},
      {"one design", "Nz", {4}, one, none, "", {}, true},
      {"every design failed",
       "Nz",
       Evenly(1, 5, 5),
       one,
       [](std::size_t) { return true; },
       kDivision,
       {},
       false},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLabelsApart(SweepSvg(c));
  }
}

// The legend shows a marker for a stress exactly where its line has them.
TEST(SweepChart, LegendMarkersAgreeWithTheLines) {
  const auto none = [](std::size_t) { return false; };
  const auto one = [](std::size_t) { return 1.0; };
  // 60 and 61 lie on either side of the count at which the markers are dropped; 2 and 500 are well
  // away from it.
  for (const std::size_t designs : {2, 60, 61, 500}) {
    SCOPED_TRACE(designs);
    const std::string svg =
        SweepSvg({"", "e2", Evenly(0.004, 0.016, designs), one, none, "", {}, true});
    static const std::regex circle("<circle ");
    const auto circles = static_cast<std::size_t>(
        std::distance(std::sregex_iterator(svg.begin(), svg.end(), circle), {}));
    // Circles mark the first stress of each of the three panels, in the plot
    // and in the legend; the over-allowable rings are circles too.
    static const std::regex ring("<circle [^>]*fill=\"none\"");
    // Rings are told from markers by having no fill. They are counted and taken off, because their
    // number depends on how many designs exceed an allowable.
    const auto rings = static_cast<std::size_t>(
        std::distance(std::sregex_iterator(svg.begin(), svg.end(), ring), {}));
    // For each of three panels, one marker per design and one in the legend: 2 designs give 9, 60
    // give 183, and 61 give none, neither in the plot nor in the legend.
    const std::size_t markers = designs <= 60 ? 3 * (designs + 1) : 0;
    EXPECT_EQ(circles - rings, markers);
  }
}

// ---------------------------------------------------------------------------
// The tolerance chart.

struct ToleranceCase {
  const char* name;
  std::vector<std::pair<const char*, double>> tolerances;  // half-widths, relative
  analysis::Distribution distribution;
  std::vector<std::pair<const char*, double>> allowables;
  bool emptyFirstPanel;  // as when every sample of a stress failed
};

constexpr analysis::Distribution kUniform = analysis::Distribution::kUniform;

// Unlike the sweep's, this run is really calculated, from the default design, and is altered
// afterwards only for the case of an empty panel.
analysis::ToleranceRun ToleranceRunOf(const ToleranceCase& c) {
  analysis::ToleranceRun run;
  run.design = DefaultRootInputs();
  for (const auto& [name, relative] : c.tolerances) {
    const std::size_t input = Input(name);
    // Turns the relative half-width into the input's own unit; the absolute value keeps it from
    // going negative for a negative input. Pu at 1940 N with 0.25 gives 485 N.
    const double half = std::fabs(analysis::InputOf(run.design, input)) * relative;
    run.settings.tolerances.push_back({input, half, {}});
  }
  run.settings.samples = 2000;
  run.settings.distribution = c.distribution;
  run.settings.jobs = 2;
  for (const auto& [stress, value] : c.allowables) run.settings.allowable[Stress(stress)] = value;
  run.result = analysis::CalculateTolerance(run.design, run.settings);
  // Done after the calculation, and for the first stress alone, so that one empty panel stands
  // among filled ones.
  if (c.emptyFirstPanel) run.result.monteCarlo->values[0].clear();
  return run;
}

std::string ToleranceSvg(const analysis::ToleranceRun& run, char mark = '.') {
  std::ostringstream out;
  WriteToleranceChart(run, mark, out);
  return out.str();
}

TEST(ChartLabels, ToleranceCharts) {
  std::vector<std::pair<const char*, double>> every;
  // The name is passed on as a bare pointer and its length is lost, so it relies on the field
  // names being null-terminated.
  for (const InputField& field : kInputFields) every.emplace_back(field.name.data(), 0.01);
  // Allowables of 1 and 1e12 lie far below and far above stresses of about 1e7 to 1e8, which tries
  // the marks beyond a histogram's range. A tolerance of 1e-13 on e1, 0.01 m, is 1e-15 m, so the
  // samples of a stress hardly differ and the axis has to tell nearly equal values apart.
  const ToleranceCase cases[] = {
      {"three inputs, an allowable",
       {{"e1", 0.002}, {"Gap", 0.2}, {"B2", 0.0033}},
       kUniform,
       {{"ToothBending", 96.5e6}},
       false},
      {"every input, normal, allowables at the ends",
       every,
       analysis::Distribution::kNormal,
       {{"SectionTension", 1}, {"ToothBending", 1e12}, {"ToothShear", 3.2e7}},
       false},
      {"tiny tolerances", {{"e1", 1e-13}, {"Rho", 1e-14}}, kUniform, {}, false},
      {"a stress with no sample", {{"B2", 0.01}}, kUniform, {}, true},
  };
  for (const ToleranceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLabelsApart(ToleranceSvg(ToleranceRunOf(c)));
  }
}

// The heading gives each tolerance in its input's unit, and every histogram
// has a count axis. (A toleranced count would be no root but at its whole
// values, so the inputs here are lengths, a force and a density.)
TEST(ToleranceChart, TolerancesInTheirUnitsAndACountAxis) {
  const std::string svg = ToleranceSvg(
      ToleranceRunOf({"", {{"e1", 0.002}, {"Pu", 0.25}, {"Rho", 0.01}}, kUniform, {}, false}), ',');
  // The half-widths follow from the default design: 0.01 m times 0.002, 1940 N times 0.25 and 7850
  // kg/m3 times 0.01. The angle brackets at both ends pin the text as the whole content of one
  // element.
  EXPECT_THAT(svg, ::testing::HasSubstr(">e1 0,01 m \u00b1 2E\u22125 m, Pu 1940 N \u00b1 485 N, "
                                        "Rho 7850 kg/m3 \u00b1 78,5 kg/m3<"));
  static const std::regex title(">samples per bin<");
  // One title for each of the nine stresses.
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), title), {}), 9);
  // Each axis starts at a count of 0, drawn at the panel's foot.
  static const std::regex zero("text-anchor=\"end\" font-size=\"10\">0<");
  // The pattern depends on these two attributes being written next to each other and last in the
  // tag; reordering them in the chart breaks this count without any visible change.
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), zero), {}), 9);
}

// ---------------------------------------------------------------------------
// The tornado chart.

analysis::SensitivityTable TableOf(const std::vector<double>& elasticities) {
  analysis::SensitivityTable table;
  // Entry i becomes the row of input i, the same for all stresses, so any stress may be drawn. The
  // list must not be longer than the number of inputs; rows beyond it keep their default cells.
  for (std::size_t i = 0; i < elasticities.size(); ++i) {
    for (auto& cell : table.cells[i]) cell.value = elasticities[i];
  }
  return table;
}

TEST(ChartLabels, TornadoCharts) {
  const struct {
    const char* name;
    analysis::SensitivityTable table;
  } cases[] = {
      {"the default design", analysis::CalculateSensitivity(DefaultRootInputs())},
      {"negative and tiny", TableOf({-1.96, -1e-9, 2.5e-7, -0.5, 1e-12, -3e-300})},
      {"huge", TableOf({-123456.789, 98765.4321, 1e9, -2e9})},
      {"one input", TableOf({-1})},
      {"none", TableOf({})},
  };
  for (const auto& c : cases) {
    // The first, a middle and the last of the nine stresses.
    for (const std::size_t stress : {0u, 3u, 8u}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", stress " << stress);
      std::ostringstream out;
      WriteTornadoChart(c.table, stress, ',', out);
      ExpectLabelsApart(out.str());
    }
  }
}

// ---------------------------------------------------------------------------
// The optimisation chart.

analysis::OptimizeResult History(std::size_t count, const std::function<double(double)>& objective,
                                 const std::function<double(double)>& reserveFactor) {
  analysis::OptimizeResult result;
  for (std::size_t i = 0; i < count; ++i) {
    // Runs from 0 at the first evaluation to 1 at the last. A single evaluation takes 0, as the
    // division would otherwise be 0 by 0.
    const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
    analysis::OptimizeStep step;
    step.evaluation = static_cast<long>(i) + 1;
    // Evaluations at index 3, 10, 17 and so on count as not calculated, so histories of four or
    // more have gaps. The single evaluation, at index 0, is calculated.
    step.calculated = i % 7 != 3;
    step.objective = objective(t);
    step.reserveFactor = reserveFactor(t);
    // With 0.5 + t / 2 the limit of 1 is reached only at the last evaluation, so the rest are
    // infeasible; with 2 - t all are feasible, the last one just so.
    step.feasible = step.reserveFactor >= 1;
    result.history.push_back(step);
  }
  // The result's objective is that of t = 1, the last evaluation. For a history of one, drawn at t
  // = 0, the two agree only if the objective is constant, as it is in that case below.
  result.figures.objective = objective(1);
  return result;
}

TEST(ChartLabels, OptimizeCharts) {
  analysis::OptimizeSettings narrowest;
  narrowest.objective = analysis::ObjectiveKind::kInput;
  narrowest.objectiveInput = Input("B2");
  narrowest.vary = {{Input("B2"), 0.05, 0.5}};
  narrowest.allowable[Stress("SectionTotal")] = 100e6;
  analysis::OptimizeSettings lightest;
  lightest.vary = {{Input("B2"), 0.05, 0.5}};
  lightest.allowable[Stress("SectionTotal")] = 100e6;
  const struct {
    const char* name;
    // A reference, so narrowest and lightest have to be filled in before the cases are built and
    // must outlive them.
    const analysis::OptimizeSettings& settings;
    analysis::OptimizeResult result;
  } cases[] = {
      {"a real run", narrowest, analysis::Optimize(DefaultRootInputs(), narrowest)},
      {"reserve factors up to 1, many evaluations", lightest,
       History(
           800, [](double t) { return 12345.678 - t; }, [](double t) { return 0.5 + t / 2; })},
      {"reserve factors down to 1, negative tiny objectives", narrowest,
       History(
           40, [](double t) { return -1e-9 * (1 + t); }, [](double t) { return 2 - t; })},
      {"huge objectives", lightest,
       History(
           5, [](double t) { return -1.23456789e15 * (1 + t); }, [](double) { return 1.0; })},
      {"one evaluation", narrowest,
       History(
           1, [](double) { return 0.1; }, [](double) { return 3.0; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    WriteOptimizeSvg(c.settings, c.result, '.', out);
    ExpectLabelsApart(out.str());
  }
}

// The dashed line of a panel lies under its designs: drawn before them.
TEST(OptimizeChart, ReferenceLineUnderTheDesigns) {
  analysis::OptimizeSettings settings;
  settings.vary = {{Input("B2"), 0.05, 0.5}};
  settings.allowable[Stress("SectionTotal")] = 100e6;
  std::ostringstream out;
  WriteOptimizeSvg(settings,
                   History(
                       10, [](double t) { return 1 - t; }, [](double t) { return 2 - t; }),
                   '.', out);
  const std::string svg = out.str();
  std::size_t from = 0;
  for (int panel = 0; panel < 2; ++panel) {
    SCOPED_TRACE(panel);
    // SVG paints elements in document order, later ones on top, so the position in the text
    // decides what lies under what.
    const std::size_t dashed = svg.find("stroke-dasharray", from);
    const std::size_t path = svg.find("<path d=\"M", from);
    const std::size_t circle = svg.find("<circle ", from);
    ASSERT_NE(dashed, std::string::npos);
    EXPECT_LT(dashed, path);
    EXPECT_LT(dashed, circle);
    // Moves on to the next panel's frame, so that the second round cannot find the first panel's
    // elements again. This needs each panel to write its frame before its dashed line.
    from = svg.find("class=\"frame\"", path);
    // After the last panel there is no further frame. If the second panel itself were missing,
    // searching from the end would find no dashed line and the assertion would fail.
    if (from == std::string::npos) from = svg.size();
  }
}

}  // namespace
}  // namespace firtree::report
