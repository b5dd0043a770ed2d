#include "cli/sweep_runner.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/number_text.h"
#include "cli/design_row_writer.h"
#include "cli/sweep_chart.h"

namespace firtree::cli {

namespace {

struct SweepParts {
  std::string_view name, from, to, count;
};

// Splits at '=' and the last two ':' so that FROM may not hold a ':'.
std::optional<SweepParts> Split(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view range = argument.substr(equals + 1);
  const std::size_t second = range.rfind(':');
  if (second == std::string_view::npos || second == 0) return std::nullopt;
  const std::size_t first = range.rfind(':', second - 1);
  if (first == std::string_view::npos) return std::nullopt;
  return SweepParts{argument.substr(0, equals), range.substr(0, first),
                    range.substr(first + 1, second - first - 1), range.substr(second + 1)};
}

}  // namespace

std::string CheckSweepSyntax(std::string_view argument) {
  const std::optional<SweepParts> parts = Split(argument);
  if (!parts) {
    return "expected NAME=FROM:TO:COUNT for --sweep, got \"" + std::string(argument) + "\"";
  }
  if (FindInputField(parts->name) == nullptr) {
    return "unknown input name \"" + std::string(parts->name) +
           "\" (input names are listed by --help)";
  }
  return {};
}

std::string ParseSweep(std::string_view argument, char mark, SweepRange& range) {
  if (std::string problem = CheckSweepSyntax(argument); !problem.empty()) return problem;
  if (mark == ':') return "--sweep cannot be used with the decimal mark ':'";
  const SweepParts parts = *Split(argument);
  range.field = FindInputField(parts.name);
  range.fromText = parts.from;
  range.toText = parts.to;
  const auto convert = [&](std::string_view text, const char* which, double& value) {
    try {
      value = StoreAsDouble(ParseInputValue(text, mark));
    } catch (const Exception& failure) {
      return std::string("--sweep ") + which + " of " + std::string(parts.name) + ": " +
             failure.Message();
    }
    return std::string();
  };
  if (std::string problem = convert(parts.from, "FROM", range.from); !problem.empty()) {
    return problem;
  }
  if (std::string problem = convert(parts.to, "TO", range.to); !problem.empty()) return problem;
  long count = 0;
  const auto [end, error] = std::from_chars(parts.count.data(), parts.count.data() + parts.count.size(), count);
  if (parts.count.empty() || error != std::errc() || end != parts.count.data() + parts.count.size() ||
      count < 1 || count > kMaxSweepCount) {
    return "--sweep COUNT must be a whole number from 1 to " + std::to_string(kMaxSweepCount) +
           ", got \"" + std::string(parts.count) + "\"";
  }
  range.count = count;
  return {};
}

std::string SweepValueText(const SweepRange& range, long i, char mark) {
  if (i == 0) return range.fromText;
  if (i == range.count - 1) return range.toText;
  const Extended from = range.from;
  const Extended span = static_cast<Extended>(range.to) - from;
  const Extended value = from + span * static_cast<Extended>(i) / static_cast<Extended>(range.count - 1);
  return FormatResultValue(static_cast<double>(value), mark);
}

int RunSweep(const SweepRange& range, const std::vector<InputAssignment>& assignments,
             const OutputOptions& options, const std::optional<std::string>& plotPath,
             std::ostream& out, std::ostream& err) {
  std::vector<std::string> header{std::string(range.field->name)};
  std::vector<std::string> cells{std::string()};
  for (const InputAssignment& assignment : assignments) {
    header.emplace_back(assignment.field->name);
    cells.push_back(assignment.text);
  }
  DesignRowWriter rows(header, options, out);
  rows.WriteHeader();

  std::vector<SweepPoint> points;
  for (long i = 0; i < range.count; ++i) {
    cells[0] = SweepValueText(range, i, options.mark);
    DesignOutcome outcome = rows.RunRow(cells);
    if (!plotPath) continue;
    SweepPoint point;
    point.text = cells[0];
    // The value the design ran with: the text converted like a typed one.
    try {
      point.x = StoreAsDouble(ParseInputValue(cells[0], options.mark));
    } catch (const Exception&) {
      continue;  // cannot happen for values between two converted ends
    }
    point.outcome = std::move(outcome);
    points.push_back(std::move(point));
  }
  if (!plotPath) return 0;

  SweepChartData chart;
  chart.field = range.field;
  chart.points = std::move(points);
  chart.allowable = options.allowable;
  chart.mark = options.mark;
  for (const InputAssignment& assignment : assignments) {
    chart.fixed.push_back(std::string(assignment.field->name) + " = " + assignment.text);
  }
  std::ofstream file(*plotPath, std::ios::binary | std::ios::trunc);
  if (file) WriteSweepChart(chart, file);
  file.close();
  if (!file) {
    out.flush();
    err << "firtree-calc: " << *plotPath << ": the chart cannot be written: "
        << std::strerror(errno) << '\n';
    return 2;
  }
  return 0;
}

}  // namespace firtree::cli
