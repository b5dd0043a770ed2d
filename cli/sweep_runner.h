// --sweep NAME=FROM:TO:COUNT: COUNT designs with one input stepped evenly from
// FROM to TO, written as a batch whose first column is the swept input.
//
// Each swept value is written as a text and converted like a typed one, so a
// row can be repeated by typing its text. FROM and TO are used as given; the
// values between are FROM + (TO - FROM) * i / (COUNT - 1), evaluated in
// extended and written as FormatResultValue writes a result (15 significant
// digits, the decimal mark): the texts an engineer would type, e.g. 0.01
// rather than 0.010000000000000000208. A step finer than 15 digits can
// therefore give equal neighbours; the rows say exactly which design ran.
//
//   e2=0.009:0.011:3  ->  e2 = "0.009", "0.01", "0.011"
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/number_text.h"
#include "cli/output_options.h"
#include "cli/single_runner.h"
#include "cli/study.h"

namespace firtree::cli {

inline constexpr long kMaxSweepCount = 1000000;
inline constexpr long kMaxPlotCount = 10000;

struct SweepRange {
  const InputField* field = nullptr;
  std::string fromText;
  std::string toText;
  double from = 0;
  double to = 0;
  long count = 0;
};

// Checks the form NAME=FROM:TO:COUNT (before the decimal mark is known).
std::string CheckSweepSyntax(std::string_view argument);

// Reads NAME=FROM:TO:COUNT with the decimal mark. Returns the problem of a
// usage error, or an empty string.
std::string ParseSweep(std::string_view argument, char mark, SweepRange& range);

// The text of the i-th value (0 <= i < count); the second form writes into
// buffer (FROM and TO are views of range's texts).
std::string SweepValueText(const SweepRange& range, long i, char mark);
std::string_view SweepValueText(const SweepRange& range, long i, char mark,
                                std::span<char, kResultTextCapacity> buffer);

// Runs the sweep; writes the chart to plotPath when given. Returns 0, or 2
// when the chart cannot be written.
int RunSweep(const SweepRange& range, const std::vector<InputAssignment>& assignments,
             const OutputOptions& options, const std::optional<std::string>& plotPath,
             std::ostream& out, std::ostream& err);


}  // namespace firtree::cli
