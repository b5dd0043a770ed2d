/*
 * Draws the sensitivities of one stress as an SVG bar chart, written piece by piece to the
 * caller's stream. The inputs are picked first, because their number sets the height in the
 * opening tag. The longest bar then fixes one horizontal scale, which the bars and the axis share.
 * The axis follows the bars, so its zero line is painted over them.
 */
#include "report/tornado_chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/markup_text.h"
#include "report/chart_scale.h"
#include "report/study_text.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kWidth = 520;
constexpr double kLabelWidth = 70;
constexpr double kRight = 60;  // room for the figures
constexpr double kTop = 30;
constexpr double kRow = 24;
constexpr double kBar = 8;

// The inputs that move the stress, strongest first; one that does not move
// it at all has no bar.
std::vector<std::size_t> BarInputs(const analysis::SensitivityTable& table, std::size_t stress) {
  std::vector<std::size_t> rows = analysis::StrongestInputs(table, stress, kTornadoBars);
  // The cut to kTornadoBars comes before this filter, so the chart can have fewer bars than that,
  // or none.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](std::size_t i) { return table.cells[i][stress].value == 0; }),
             rows.end());
  return rows;
}

// One input's row: its name, the bars of +1 % (above) and -1 % (below), and
// the elasticity.
void WriteBar(std::string_view name, double e, double y, const LinearScale& x, char mark,
              SvgWriter& svg) {
  svg.Text(kLabelWidth - 6, y + kRow / 2 + 4, " text-anchor=\"end\"", formats::EscapeMarkup(name))
      .Raw("\n");
  // The two bars meet at the middle of the row: with y = 30 the +1 % bar covers 34 to 42 and the
  // -1 % bar 42 to 50.
  for (const int side : {1, -1}) {
    const double v = side * e;
    // A negative elasticity puts the +1 % bar left of zero. The smaller x and the absolute
    // difference keep the corner at the left and the width from going negative.
    svg.Rect(std::min(x(0), x(v)), y + kRow / 2 - (side > 0 ? kBar : 0), std::fabs(x(v) - x(0)),
             kBar, side > 0 ? " fill=\"#2f5d9a\"" : " fill=\"#9fb9dc\"")
        .Raw("\n");
  }
  svg.Text(kWidth - 4, y + kRow / 2 + 4, " font-size=\"10\" text-anchor=\"end\" fill=\"#333\"",
           formats::EscapeMarkup(Significant(e, 3, mark)))
      .Raw("\n");
}

// The zero line, the % axis under the bars and the key of the two shades.
void WriteAxis(const Ticks& ticks, const LinearScale& x, double bottom, char mark, SvgWriter& svg) {
  svg.Line(x(0), kTop - 4, x(0), bottom, " stroke=\"#333\"")
      .Raw("\n")
      .BottomTicks(x, ticks, bottom, mark, " %")
      .Rect(kLabelWidth, bottom + 22, 10, 8, " fill=\"#2f5d9a\"")
      .Text(kLabelWidth + 14, bottom + 30, " font-size=\"10\"", "input +1 %")
      .Raw("\n")
      .Rect(kLabelWidth + 90, bottom + 22, 10, 8, " fill=\"#9fb9dc\"")
      .Text(kLabelWidth + 104, bottom + 30, " font-size=\"10\"", "input \u22121 %")
      .Raw("\n");
}

}  // namespace

// The stress indexes both kResultFields and the columns of the table and is not checked here, so
// the caller must pass a valid one.
void WriteTornadoChart(const analysis::SensitivityTable& table, std::size_t stress, char mark,
                       std::ostream& out) {
  const std::vector<std::size_t> rows = BarInputs(table, stress);
  const std::string name(kResultFields[stress].name);
  SvgWriter svg(out);
  // The 34 below the rows hold the tick labels and the key, whose text stands at bottom + 30. An
  // empty chart keeps one row's height for its message.
  svg.Open(kWidth, kTop + kRow * static_cast<double>(std::max<std::size_t>(rows.size(), 1)) + 34,
           "DejaVu Sans, Liberation Sans, Arial, sans-serif", 11,
           " role=\"img\" aria-label=\"Tornado chart of " + formats::EscapeMarkup(name) + '"')
      .Text(0, 14, " font-weight=\"bold\" font-size=\"12\"",
            formats::EscapeMarkup(name) + ": % change for a 1 % change of each input")
      .Raw("\n");
  // Without rows there is no extent to build a scale from, so the element is closed here with a
  // message alone.
  if (rows.empty()) {
    svg.Text(0, kTop + 14, "", "No input moves this stress.").Raw("\n").Close();
    return;
  }
  double extent = 0;
  for (const std::size_t i : rows)
    extent = std::max(extent, std::fabs(table.cells[i][stress].value));
  // The axis ends at round ticks at or beyond the longest bar.
  const Ticks ticks = TicksAround(-extent, extent, 4);
  // The ticks' outer values, not the extent, map to 70 and 460, so no bar reaches the figures at
  // the right.
  const LinearScale x{ticks.values.front(), ticks.values.back(), kLabelWidth, kWidth - kRight};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    WriteBar(kInputFields[rows[k]].name, table.cells[rows[k]][stress].value,
             kTop + kRow * static_cast<double>(k), x, mark, svg);
  }
  WriteAxis(ticks, x, kTop + kRow * static_cast<double>(rows.size()), mark, svg);
  svg.Close();
}

}  // namespace firtree::report
