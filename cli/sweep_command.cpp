#include "cli/sweep_command.h"

#include "cli/message.h"

#include <charconv>
#include <memory>

#include <CLI/CLI.hpp>

#include "analysis/sweep.h"
#include "calc/fields.h"
#include "cli/argument_check.h"
#include "cli/study.h"
#include "cli/sweep_runner.h"
#include "formats/visible_text.h"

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
    return "expected NAME=FROM:TO:COUNT for --sweep, got \"" + formats::VisibleText(argument) +
           "\"";
  }
  if (FindInputField(parts->name) == nullptr) {
    return UnknownInputName(parts->name);
  }
  return {};
}

std::string ParseSweep(std::string_view argument, char mark, analysis::SweepRange& range) {
  if (std::string problem = CheckSweepSyntax(argument); !problem.empty()) return problem;
  if (mark == ':') return "--sweep cannot be used with the decimal mark ':'";
  const SweepParts parts = *Split(argument);
  long count = 0;
  const char* const countEnd = parts.count.data() + parts.count.size();
  const auto [end, error] = std::from_chars(parts.count.data(), countEnd, count);
  const bool countRead = !parts.count.empty() && error == std::errc() && end == countEnd &&
                         count >= 1 && count <= analysis::kMaxSweepCount;
  // The ends are read first, as before the count.
  const std::optional<analysis::SweepEndFailure> failure = analysis::MakeSweepRange(
      *FindInputField(parts.name), parts.from, parts.to, countRead ? count : 1, mark, range);
  if (failure) {
    return NamedMessage(std::string("--sweep ") + (failure->from ? "FROM" : "TO") + " of ",
                        parts.name, formats::VisibleText(failure->message));
  }
  if (!countRead) {
    return "--sweep COUNT must be a whole number from 1 to " +
           std::to_string(analysis::kMaxSweepCount) + ", got \"" +
           formats::VisibleText(parts.count) + "\"";
  }
  return {};
}

namespace {

class SweepCommand : public StudyCommand {
 public:
  CLI::Option* AddOptions(CLI::App& app) override {
    CLI::Option* sweep =
        app.add_option("--sweep", text_,
                       "Run COUNT designs with NAME stepped evenly from FROM to TO")
            ->type_name("NAME=FROM:TO:COUNT")
            ->check(HouseCheck("--sweep",
                               [](const std::string& text) { return CheckSweepSyntax(text); }));
    return sweep;
  }

  bool Chosen() const override { return text_.has_value(); }
  bool TakesPlot() const override { return true; }
  bool WritesRows() const override { return true; }

  std::string Validate(const CommonRun& run) override {
    if (std::string problem = ParseSweep(*text_, run.options.mark, range_); !problem.empty()) {
      return problem;
    }
    for (const analysis::InputAssignment& assignment : run.assignments) {
      if (assignment.field == range_.field) {
        return "input \"" + std::string(range_.field->name) + "\" is both swept and given";
      }
    }
    if (run.plotPath && range_.count > kMaxPlotCount) {
      return "--plot takes a sweep of at most " + std::to_string(kMaxPlotCount) + " designs";
    }
    return {};
  }

  int Run(const CommonRun& run, std::ostream& out, std::ostream& err) override {
    return RunSweep(range_, run.assignments, run.options, run.plotPath, out, err);
  }

 private:
  std::optional<std::string> text_;
  analysis::SweepRange range_;
};

}  // namespace

std::unique_ptr<StudyCommand> MakeSweepCommand() { return std::make_unique<SweepCommand>(); }

}  // namespace firtree::cli
