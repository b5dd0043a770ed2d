// The sweep: one input stepped evenly from FROM to TO in COUNT designs.
//
// Each value is a text, read like a typed one, so that a design of the sweep
// can be repeated by typing its text. FROM and TO are the texts as given; the
// values between are FROM + (TO - FROM) * i / (COUNT - 1), evaluated in
// extended and written as FormatResultValue writes a result (15 significant
// digits, the decimal mark): the texts an engineer would type, e.g. 0.01
// rather than 0.010000000000000000208. A step finer than 15 digits can
// therefore give equal neighbours; the texts say exactly which design ran.
//
//   e2 from "0.009" to "0.011", count 3, mark '.'  ->  "0.009", "0.01", "0.011"
//   the same with mark ','  (texts "0,009", "0,011") ->  "0,009", "0,01", "0,011"
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/units.h"

namespace firtree::analysis {

inline constexpr long kMaxSweepCount = 1000000;

struct SweepRange {
  const InputField* field = nullptr;  // the swept input
  std::string fromText;               // as given
  std::string toText;
  double from = 0;  // the texts read as typed, rounded to double
  double to = 0;
  long count = 0;  // 1..kMaxSweepCount; 1 gives FROM alone
};

// Which end of a range is no number, and its failure's message.
struct SweepEndFailure {
  bool from = true;     // FROM failed, else TO
  std::string message;  // as the window shows it: "'0,01' is not a valid floating point value"
};

// The range of field from fromText to toText in count designs, both ends read
// with mark as typed texts, with a unit of the field's quantity where they
// carry one ("140mm" as "140E-3"); the failure of the first end that is no number
// (or beyond the double range) instead. count must be 1..kMaxSweepCount
// (std::invalid_argument otherwise).
std::optional<SweepEndFailure> MakeSweepRange(const InputField& field, std::string_view fromText,
                                              std::string_view toText, long count, char mark,
                                              SweepRange& range);

// The text of the i-th value (0 <= i < range.count) with mark. The first form
// writes into buffer, or returns a view of range's own FROM or TO text.
// With a powerOfTen (a unit of the input's quantity, calc/units.h) every
// text, the ends too, is the value's display text in that unit (the mark
// moved).
std::string_view SweepValueText(const SweepRange& range, long i, char mark,
                                std::span<char, kResultTextCapacity> buffer, int powerOfTen = 0);
std::string SweepValueText(const SweepRange& range, long i, char mark, int powerOfTen = 0);

// The value a design of the sweep runs with: its text read as typed, with a
// unit of quantity where an end was given with one (the ends' values for FROM
// and TO). Empty only for a text that is no number, which a value of a range
// never is. powerOfTen: the output unit the text is in, as SweepValueText
// wrote it (its texts then carry no unit).
std::optional<double> SweepValue(std::string_view text, char mark,
                                 Quantity quantity = Quantity::kCount, int powerOfTen = 0);

}  // namespace firtree::analysis
