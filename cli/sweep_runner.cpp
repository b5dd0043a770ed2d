#include "cli/sweep_runner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "analysis/progress.h"
#include "analysis/sweep.h"
#include "analysis/text_rows.h"
#include "cli/design_rows.h"
#include "cli/exit_status.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/row_sink.h"
#include "cli/whole_file.h"
#include "report/sweep_chart.h"

namespace firtree::cli {

using report::SweepChartData;
using report::SweepPoint;
using report::WriteSweepChart;

namespace {

// The rows of a sweep: the swept value's text, then the given inputs' texts.
// Each value is read from its text once, on the worker, and the row runs with
// it (its text is then not read again); only a text that does not read back
// is left to the row's reading, which reports it in read order.
class SweepRowSource : public analysis::RowSource {
  // The values of a chunk's rows, as their texts read.
  struct SweptValues : analysis::RowChunk::Part {
    std::vector<std::optional<double>> values;
  };

 public:
  static constexpr std::size_t kMaxRows = 128;
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  SweepRowSource(const analysis::SweepRange& range,
                 const std::vector<analysis::InputAssignment>& assignments, char mark,
                 int powerOfTen)
      : range_(range),
        assignments_(assignments),
        mark_(mark),
        powerOfTen_(powerOfTen),
        swept_(std::uint32_t{1} << IndexOf(*range.field)),
        defaults_(DefaultRootInputs()) {}

  bool Fill(analysis::RowChunk& chunk) override {
    chunk.Clear();
    std::array<char, kResultTextCapacity> buffer;
    for (; next_ < range_.count && chunk.Rows() < kMaxRows && chunk.Text().size() < kMaxBytes;
         ++next_) {
      chunk.AddCell(analysis::SweepValueText(range_, next_, mark_, buffer, powerOfTen_));
      for (const analysis::InputAssignment& assignment : assignments_)
        chunk.AddCell(assignment.text);
      chunk.EndRow();
    }
    return next_ < range_.count;
  }

  // Reads each row's value from its text, once.
  void Split(analysis::RowChunk& chunk, std::size_t /*columns*/) const override {
    if (!chunk.part) chunk.part = std::make_unique<SweptValues>();
    auto& values = static_cast<SweptValues&>(*chunk.part).values;
    values.clear();
    for (std::size_t row = 0; row < chunk.Rows(); ++row) {
      values.push_back(
          analysis::SweepValue(chunk.Row(row)[0], mark_, range_.field->quantity, powerOfTen_));
    }
  }

  bool HasBases() const override { return true; }
  std::uint32_t BaseOf(const analysis::RowChunk& chunk, std::size_t row,
                       RootInputs& base) const override {
    base = defaults_;
    const std::optional<double> value = ValueOf(chunk, row);
    if (!value) return 0;
    base.*range_.field->member = *value;
    return swept_;
  }

  // The value row ran with, when its text read back.
  static std::optional<double> ValueOf(const analysis::RowChunk& chunk, std::size_t row) {
    return static_cast<const SweptValues&>(*chunk.part).values[row];
  }

 private:
  const analysis::SweepRange& range_;
  const std::vector<analysis::InputAssignment>& assignments_;
  char mark_;
  int powerOfTen_;       // the swept input's output unit: its texts are written in it
  std::uint32_t swept_;  // the swept input's bit
  RootInputs defaults_;
  long next_ = 0;
};

// A point that is no root is a gap of the chart, as a failed design is, with
// the first condition it breaks (without its value, so that neighbours that
// break the same one share a gap).
void MarkNonRoot(std::span<const analysis::BrokenCondition> broken, SweepPoint& point) {
  if (broken.empty()) return;
  const analysis::RootCondition& condition = *broken.front().condition;
  point.outcome.stresses.reset();
  point.outcome.failureClass = condition.name;
  point.outcome.failureMessage = "no root: " + std::string(condition.broken);
}

// The chart's points of a chunk of rows that has been run, with their root
// conditions judged.
void CollectPoints(const analysis::RowChunk& chunk, const SweepRowSource& source,
                   std::vector<SweepPoint>& points) {
  for (std::size_t row = 0; row < chunk.Rows(); ++row) {
    const std::optional<double> x = source.ValueOf(chunk, row);
    if (!x) continue;  // cannot happen for values between two converted ends
    SweepPoint point;
    point.text = chunk.Row(row)[0];
    point.x = *x;
    const DesignOutcome outcome = chunk.Outcome(row);
    if (outcome.Succeeded()) {
      point.outcome.stresses = outcome.stresses;
      MarkNonRoot(chunk.Checks(row), point);
    } else {
      point.outcome.failureClass = FailureClassName(outcome.failure);
      point.outcome.failureMessage = chunk.Message(row);
    }
    points.push_back(std::move(point));
  }
}

int WriteChart(const analysis::SweepRange& range,
               const std::vector<analysis::InputAssignment>& assignments,
               const OutputOptions& options, const std::string& plotPath,
               std::vector<SweepPoint> points, std::ostream& out, std::ostream& err) {
  SweepChartData chart;
  chart.field = range.field;
  chart.points = std::move(points);
  chart.allowable = options.allowable;
  chart.mark = options.mark;
  // The axes in the units --units chooses: the stresses in MPa unless it
  // chooses theirs, the swept input in its own unit unless it chooses one.
  chart.stressPowerOfTen = TableStressPower(options);
  chart.stressUnit = std::string(TableStressUnit(options));
  // (With --exact the rows' texts, and so the points', stay in SI units.)
  if (const Unit* unit = options.exact ? nullptr : options.units.Chosen(range.field->quantity)) {
    chart.xUnit = std::string(unit->text);
    for (SweepPoint& point : chart.points)
      point.x = analysis::ValueInUnit(point.x, unit->powerOfTen);
  }
  for (const analysis::InputAssignment& assignment : assignments) {
    chart.fixed.push_back(std::string(assignment.field->name) + " = " + assignment.text);
  }
  if (const std::string problem =
          WriteWholeFile(plotPath, [&](std::ostream& file) { WriteSweepChart(chart, file); });
      !problem.empty()) {
    out.flush();
    WriteMessage(err, plotPath + ": the chart cannot be written: " + problem);
    return kUsageError;
  }
  return kSuccess;
}

}  // namespace

int RunSweep(const analysis::SweepRange& range,
             const std::vector<analysis::InputAssignment>& assignments,
             const OutputOptions& options, const std::optional<std::string>& plotPath,
             std::ostream& out, std::ostream& err) {
  std::vector<std::string_view> names{range.field->name};
  for (const analysis::InputAssignment& assignment : assignments)
    names.push_back(assignment.field->name);
  analysis::ColumnMap map;
  analysis::MapColumns(names, map);  // the names are known and distinct
  // Rows as a batch writes them: JSON names the root conditions a point
  // breaks, CSV with --checks.
  OutputOptions used = options;
  if (used.format == OutputFormat::Json) used.checks = true;
  // The swept values are written in the unit --units chooses for the input.
  const Quantity swept = range.field->quantity;
  const int powerOfTen = OutputPowerOfTen(options, swept);
  const std::unique_ptr<analysis::RowSink> sink = MakeRowSink(names, used, swept);

  SweepRowSource rows(range, assignments, options.mark, powerOfTen);
  std::vector<SweepPoint> points;
  std::function<void(const analysis::RowChunk&)> collect;
  if (plotPath) {
    collect = [&](const analysis::RowChunk& chunk) { CollectPoints(chunk, rows, points); };
  }
  analysis::SetProgressTotal(range.count, analysis::ProgressMeasure::kDesigns);
  RunDesignRows(rows, map, *sink, options.mark, options.jobs, out, collect, plotPath.has_value());
  if (!plotPath) return kSuccess;
  return WriteChart(range, assignments, options, *plotPath, std::move(points), out, err);
}

}  // namespace firtree::cli
