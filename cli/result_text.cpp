#include "cli/result_text.h"

#include <array>
#include <charconv>

#include "calc/number_text.h"

namespace firtree::cli {

std::string ExactText(double value) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // 32 bytes hold every shortest double text ("-2.2250738585072014e-308" is 24).
  (void)error;
  return std::string(buffer.data(), end);
}

std::string ResultText(double value, const OutputOptions& options) {
  return options.exact ? ExactText(value) : FormatResultValue(value, options.mark);
}

}  // namespace firtree::cli
