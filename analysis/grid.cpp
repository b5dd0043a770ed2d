#include "analysis/grid.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "analysis/optimize.h"
#include "analysis/settings_error.h"
#include "calc/fields.h"
#include "calc/number_text.h"

namespace firtree::analysis {

namespace {

// The largest |k| of a grid: its points' digits stay within kMaxGridDigits.
std::int64_t MaxMultiple(const GridStep& grid) {
  return static_cast<std::int64_t>(kMaxGridDigits / grid.digits);
}

std::int64_t ClampMultiple(const GridStep& grid, long double k) {
  const auto limit = static_cast<long double>(MaxMultiple(grid));
  if (!(k > -limit)) return -MaxMultiple(grid);
  if (!(k < limit)) return MaxMultiple(grid);
  return static_cast<std::int64_t>(k);
}

// k x digits as a decimal integer text, with its sign.
std::string MultipleDigits(const GridStep& grid, std::int64_t k) {
  const std::uint64_t magnitude = static_cast<std::uint64_t>(k < 0 ? -k : k) * grid.digits;
  std::string text = k < 0 ? "-" : "";
  text += std::to_string(magnitude);
  return text;
}

std::string InputName(std::size_t input) { return std::string(kInputFields.at(input).name); }

}  // namespace

GridStep MakeGridStep(std::size_t input, double step, std::size_t item) {
  if (!std::isfinite(step) || !(step > 0)) {
    throw SettingsError(Setting::kGrid, "the resolution must be a positive finite number", item);
  }
  // The shortest text that reads back as step: "5e-04".
  char text[32];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, step, std::chars_format::scientific);
  std::string_view shortest(text, static_cast<std::size_t>(end - text));
  const std::size_t e = shortest.find('e');
  std::string digits;
  int fraction = 0;  // digits after the point
  bool afterPoint = false;
  for (const char c : shortest.substr(0, e)) {
    if (c == '.') {
      afterPoint = true;
    } else {
      digits += c;
      fraction += afterPoint ? 1 : 0;
    }
  }
  int exponent = 0;
  const char* exponentText = shortest.data() + e + 1;
  if (*exponentText == '+') ++exponentText;  // from_chars takes no plus sign
  std::from_chars(exponentText, end, exponent);
  exponent -= fraction;
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  // A grid point's text holds at least the step's digits.
  if (digits.size() > 15) {
    throw SettingsError(
        Setting::kGrid,
        "the resolution must have at most 15 significant digits, not " + std::string(shortest),
        item);
  }
  GridStep grid;
  grid.input = input;
  grid.step = step;
  grid.digits = std::stoull(digits);
  grid.exponent = exponent;
  return grid;
}

double GridValue(const GridStep& grid, std::int64_t k) {
  const std::string text = MultipleDigits(grid, k);
  return static_cast<double>(ReadInputValue(text, '.', CalculationMode(), grid.exponent));
}

std::int64_t GridFloor(const GridStep& grid, double x) {
  std::int64_t k = ClampMultiple(grid, std::floor(static_cast<long double>(x) / grid.step));
  const std::int64_t limit = MaxMultiple(grid);
  while (k > -limit && GridValue(grid, k) > x) --k;
  while (k < limit && GridValue(grid, k + 1) <= x) ++k;
  return k;
}

std::int64_t GridCeil(const GridStep& grid, double x) {
  const std::int64_t k = GridFloor(grid, x);
  return GridValue(grid, k) >= x || k == MaxMultiple(grid) ? k : k + 1;
}

std::optional<std::int64_t> GridPointOf(const GridStep& grid, double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const std::int64_t k = GridFloor(grid, x);
  if (GridValue(grid, k) == x) return k;
  return std::nullopt;
}

std::string GridText(const GridStep& grid, std::int64_t k, char mark, int powerOfTen) {
  std::string digits = MultipleDigits(grid, k);
  const bool negative = digits.front() == '-';
  if (negative) digits.erase(0, 1);
  const int exponent = grid.exponent - powerOfTen;
  if (exponent >= 0) {
    if (digits != "0") digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const auto fraction = static_cast<std::size_t>(-exponent);
    if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
    digits.insert(digits.size() - fraction, 1, mark);
  }
  return negative ? "-" + digits : digits;
}

const GridStep* FindGrid(const std::vector<GridStep>& grid, std::size_t input) {
  for (const GridStep& one : grid) {
    if (one.input == input) return &one;
  }
  return nullptr;
}

std::string GridOrDisplayText(const std::vector<GridStep>& grid, std::size_t input, double x,
                              char mark, int powerOfTen) {
  if (const GridStep* one = FindGrid(grid, input)) {
    if (const std::optional<std::int64_t> k = GridPointOf(*one, x)) {
      return GridText(*one, *k, mark, powerOfTen);
    }
  }
  return FormatResultValue(x, mark, powerOfTen);
}

void CheckGridEntry(const std::vector<GridStep>& grid, std::size_t item,
                    const std::optional<GridRange>& range) {
  const GridStep& entry = grid[item];
  if (entry.input >= kInputCount) throw SettingsError(Setting::kGrid, "no such input", item);
  const std::string name = InputName(entry.input);
  for (std::size_t i = 0; i < item; ++i) {
    if (grid[i].input == entry.input) {
      throw SettingsError(Setting::kGrid, name + " has a grid already", item);
    }
  }
  if (IsCountInput(entry.input)) {
    throw SettingsError(Setting::kGrid,
                        name + " is a count: it takes whole numbers, a grid of its own", item);
  }
  if (!range) {
    throw SettingsError(Setting::kGrid, name + " is not among the inputs the study moves", item);
  }
  const GridStep checked = MakeGridStep(entry.input, entry.step, item);
  if (checked.digits != entry.digits || checked.exponent != entry.exponent) {
    throw SettingsError(Setting::kGrid, "the resolution's digits do not match its value", item);
  }
  const long double widest = std::max(std::fabs(static_cast<long double>(range->from)),
                                      std::fabs(static_cast<long double>(range->to)));
  if (widest / entry.step >= static_cast<long double>(MaxMultiple(entry))) {
    throw SettingsError(Setting::kGrid,
                        "the resolution is too fine for the range of " + name +
                            ": its grid points would need more than 15 digits",
                        item);
  }
  if (GridCeil(entry, range->from) > GridFloor(entry, range->to)) {
    throw SettingsError(Setting::kGrid, "the range of " + name + " holds no point of its grid",
                        item);
  }
}

}  // namespace firtree::analysis
