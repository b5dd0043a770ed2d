// Reading an input text: the plain-decimal road where it takes the text, else
// the general one, in the calculation's floating-point mode (reading may
// overflow, divide and lose precision).
#include <cmath>
#include <limits>

#include "calc/detail/number_reading.h"
#include "calc/errors.h"
#include "calc/number_text.h"

namespace firtree {

std::string InvalidNumberMessage(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 40);
  message += '\'';
  message += text;
  message += "' is not a valid floating point value";
  return message;
}

Extended ReadInputValue(std::string_view text, char mark, const CalculationMode& /*mode*/,
                        int powerOfTen) {
  Extended value;
  if (detail::ReadPlainDecimal(text, mark, value, powerOfTen) ||
      detail::ReadGeneralNumber(text, mark, value, powerOfTen)) {
    return value;
  }
  return std::numeric_limits<Extended>::quiet_NaN();
}

Extended ParseInputValue(std::string_view text, char mark) {
  const Extended value = ReadInputValue(text, mark, CalculationMode());
  if (std::isnan(value)) [[unlikely]]
    throw EConvertError(InvalidNumberMessage(text));
  return value;
}

}  // namespace firtree
