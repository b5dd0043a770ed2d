#include "cli/result_text.h"

#include <array>

#include "formats/plain_text.h"

namespace firtree::cli {

static_assert(kResultTextCapacity == formats::kExactTextCapacity,
              "a result text buffer holds an exact text");

std::string_view ResultText(double value, const OutputOptions& options, ResultTextBuffer buffer,
                            int powerOfTen) {
  if (options.exact) return formats::ExactText(value, buffer);
  return std::string_view(buffer.data(),
                          FormatResultValue(value, options.mark, buffer, powerOfTen));
}

std::string ResultText(double value, const OutputOptions& options, int powerOfTen) {
  std::array<char, kResultTextCapacity> buffer;
  return std::string(ResultText(value, options, buffer, powerOfTen));
}

std::string QuantityText(double value, Quantity quantity, const OutputOptions& options) {
  return ResultText(value, options, OutputPowerOfTen(options, quantity));
}

std::string_view OutputUnitText(const OutputOptions& options, Quantity quantity) {
  return options.exact ? QuantityOf(quantity).siUnit : options.units.UnitText(quantity);
}

std::string ColumnName(std::string_view name, Quantity quantity, const OutputOptions& options) {
  std::string column(name);
  if (options.units.IsSi() || quantity == Quantity::kCount) return column;
  column += " [";
  column += OutputUnitText(options, quantity);
  column += ']';
  return column;
}

int TableStressPower(const OutputOptions& options) {
  return options.units.Chosen(Quantity::kStress) ? options.units.PowerOfTen(Quantity::kStress) : 6;
}

std::string_view TableStressUnit(const OutputOptions& options) {
  return options.units.Chosen(Quantity::kStress) ? options.units.UnitText(Quantity::kStress)
                                                 : "MPa";
}

std::string TableStressText(double pascals, const OutputOptions& options) {
  return formats::Significant(analysis::ValueInUnit(pascals, TableStressPower(options)), 6,
                              options.mark);
}

std::string DisplayText(double value, Quantity quantity, const OutputOptions& options) {
  return FormatResultValue(value, options.mark, options.units.PowerOfTen(quantity));
}

}  // namespace firtree::cli
