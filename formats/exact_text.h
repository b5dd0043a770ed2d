// The shortest text that reads back (with strtod or from_chars) as the same
// double, with '.' as the mark:
//
//   95682507.510441646 -> "95682507.51044165"
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace firtree::formats {

// Room for every shortest double text ("-2.2250738585072014e-308" is 24).
inline constexpr std::size_t kExactTextCapacity = 32;

std::string ExactText(double value);

// The same written into buffer, without allocating; valid while buffer is.
std::string_view ExactText(double value, std::span<char, kExactTextCapacity> buffer);

}  // namespace firtree::formats
