#include "cli/result_text.h"

#include <array>
#include <charconv>

namespace firtree::cli {

namespace {

std::string_view ExactText(double value, ResultTextBuffer buffer) {
  // 32 bytes hold every shortest double text ("-2.2250738585072014e-308" is 24).
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)error;
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

}  // namespace

std::string ExactText(double value) {
  std::array<char, kResultTextCapacity> buffer;
  return std::string(ExactText(value, buffer));
}

std::string_view ResultText(double value, const OutputOptions& options, ResultTextBuffer buffer) {
  if (options.exact) return ExactText(value, buffer);
  return std::string_view(buffer.data(), FormatResultValue(value, options.mark, buffer));
}

std::string ResultText(double value, const OutputOptions& options) {
  std::array<char, kResultTextCapacity> buffer;
  return std::string(ResultText(value, options, buffer));
}

}  // namespace firtree::cli
