#include "cli/result_text.h"

#include <array>

namespace firtree::cli {

static_assert(kResultTextCapacity == formats::kExactTextCapacity,
              "a result text buffer holds an exact text");

std::string_view ResultText(double value, const OutputOptions& options, ResultTextBuffer buffer) {
  if (options.exact) return formats::ExactText(value, buffer);
  return std::string_view(buffer.data(), FormatResultValue(value, options.mark, buffer));
}

std::string ResultText(double value, const OutputOptions& options) {
  std::array<char, kResultTextCapacity> buffer;
  return std::string(ResultText(value, options, buffer));
}

}  // namespace firtree::cli
