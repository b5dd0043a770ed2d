// Dimensions on a grid: an input that a drawing can carry only to a
// resolution (B2 to 0.5 mm, a to 0.01 mm) takes the values k x step for
// whole numbers k.
//
// A step is the double its text reads as (0.5mm is 0.0005 m), taken as its
// shortest decimal text, digits x 10^exponent (0.0005 is 5 x 10^-4). The
// grid point k is the decimal text of k x digits with that exponent, and its
// value the double the calculation reads from that text:
//
//   a to 0.01 mm, k = 3144:   "3144E-5"   ->  0.03144, the double of "0.03144"
//   B2 to 0.5 mm, k = 301:    "1505E-4"   ->  0.1505
//   a step of 2.5 (m), k = 3: "75E-1"     ->  7.5
//
// so a grid point is exactly the double a user gets by typing its text, and
// its text (GridText) shows the step's digits, trailing zeros included:
// 31.40 mm on a 0.01 mm grid is "0.03140".
//
// A grid point's digits are at most 15 (kMaxGridDigits): a step too fine for
// its range is refused by CheckGrid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace firtree::analysis {

struct GridStep {
  std::size_t input = 0;     // index into kInputFields
  double step = 0;           // the double the resolution reads as, positive and finite
  std::uint64_t digits = 1;  // step's shortest decimal text: digits x 10^exponent
  int exponent = 0;
};

// The largest |k| x digits of a grid point: 15 decimal digits.
inline constexpr std::uint64_t kMaxGridDigits = 999'999'999'999'999;

// The grid of step for an input; SettingsError (kGrid, item) when step is not
// a positive finite number, or its shortest text has more than 15 significant
// digits (0.1 + 0.2, which is 0.30000000000000004).
GridStep MakeGridStep(std::size_t input, double step, std::size_t item = 0);

// The value of grid point k: the double of the text of k x step.
double GridValue(const GridStep& grid, std::int64_t k);

// The grid points at or below x, and at or above x (exact: compared as values).
std::int64_t GridFloor(const GridStep& grid, double x);
std::int64_t GridCeil(const GridStep& grid, double x);

// The grid point k as a decimal text with the mark, to the step's digits,
// never in exponent form: "0.03144", "0.03140", "7.5", "1200". In a unit of
// 10^powerOfTen the same digits with the mark moved ("31.40" in mm).
std::string GridText(const GridStep& grid, std::int64_t k, char mark, int powerOfTen = 0);

// The grid point of a value, when it is one.
std::optional<std::int64_t> GridPointOf(const GridStep& grid, double x);

// The grid of an input among steps, or nullptr.
const GridStep* FindGrid(const std::vector<GridStep>& grid, std::size_t input);

// The text of x: GridText where x is a point of its input's grid, else the
// 15-digit display text; both in a unit of 10^powerOfTen where one is given.
std::string GridOrDisplayText(const std::vector<GridStep>& grid, std::size_t input, double x,
                              char mark, int powerOfTen = 0);

// The checks of entry `item` of a study's grid, whose input the study moves
// within range (nullopt where it does not move it): SettingsError (kGrid,
// item) for an input given twice, one the study does not move, a count (its
// whole numbers are its grid), a step so fine that a grid point within
// the range needs more than 15 digits, or a range that holds no grid point.
struct GridRange {
  double from = 0;
  double to = 0;
};
void CheckGridEntry(const std::vector<GridStep>& grid, std::size_t item,
                    const std::optional<GridRange>& range);

}  // namespace firtree::analysis
