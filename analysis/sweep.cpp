#include "analysis/sweep.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/floating_point_mode.h"
#include "calc/number_text.h"
#include "calc/units.h"

namespace firtree::analysis {

std::optional<SweepEndFailure> MakeSweepRange(const InputField& field, std::string_view fromText,
                                              std::string_view toText, long count, char mark,
                                              SweepRange& range) {
  if (count < 1 || count > kMaxSweepCount) {
    throw std::invalid_argument("MakeSweepRange: count outside 1..kMaxSweepCount");
  }
  range.field = &field;
  range.fromText = fromText;
  range.toText = toText;
  range.count = count;
  for (const bool from : {true, false}) {
    try {
      (from ? range.from : range.to) = StoreAsDouble(
          ParseValueWithUnit(field.name, field.quantity, from ? fromText : toText, mark));
    } catch (const Exception& failure) {
      return SweepEndFailure{from, failure.Message()};
    }
  }
  return std::nullopt;
}

std::string_view SweepValueText(const SweepRange& range, long i, char mark,
                                std::span<char, kResultTextCapacity> buffer, int powerOfTen) {
  double value = 0;
  if (i == 0) {
    if (powerOfTen == 0) return range.fromText;
    value = range.from;
  } else if (i == range.count - 1) {
    if (powerOfTen == 0) return range.toText;
    value = range.to;
  } else {
    const Extended from = range.from;
    const Extended span = static_cast<Extended>(range.to) - from;
    value = static_cast<double>(from + span * static_cast<Extended>(i) /
                                           static_cast<Extended>(range.count - 1));
  }
  return std::string_view(buffer.data(), FormatResultValue(value, mark, buffer, powerOfTen));
}

std::string SweepValueText(const SweepRange& range, long i, char mark, int powerOfTen) {
  std::array<char, kResultTextCapacity> buffer;
  return std::string(SweepValueText(range, i, mark, buffer, powerOfTen));
}

std::optional<double> SweepValue(std::string_view text, char mark, Quantity quantity,
                                 int powerOfTen) {
  const CalculationMode mode;
  Extended value = ReadInputValue(text, mark, mode, powerOfTen);
  // Only an end given with a unit reads as no plain number; texts written in
  // an output unit carry none.
  if (std::isnan(value) && powerOfTen == 0) [[unlikely]] {
    value = ReadValueWithUnit(text, quantity, mark, mode);
  }
  if (std::isnan(value)) return std::nullopt;
  try {
    return StoreAsDouble(value);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace firtree::analysis
