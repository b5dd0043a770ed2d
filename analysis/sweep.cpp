#include "analysis/sweep.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "calc/errors.h"
#include "calc/extended.h"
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
                                std::span<char, kResultTextCapacity> buffer) {
  if (i == 0) return range.fromText;
  if (i == range.count - 1) return range.toText;
  const Extended from = range.from;
  const Extended span = static_cast<Extended>(range.to) - from;
  const Extended value =
      from + span * static_cast<Extended>(i) / static_cast<Extended>(range.count - 1);
  return std::string_view(buffer.data(),
                          FormatResultValue(static_cast<double>(value), mark, buffer));
}

std::string SweepValueText(const SweepRange& range, long i, char mark) {
  std::array<char, kResultTextCapacity> buffer;
  return std::string(SweepValueText(range, i, mark, buffer));
}

std::optional<double> SweepValue(std::string_view text, char mark, Quantity quantity) {
  const CalculationMode mode;
  Extended value = ReadInputValue(text, mark, mode);
  // Only an end given with a unit reads as no plain number.
  if (std::isnan(value)) [[unlikely]] {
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
