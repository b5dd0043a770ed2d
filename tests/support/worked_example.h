// The worked example of the method help: the design of the default texts and
// its nine results, as the window displays them and as exact doubles. Every
// test of every face checks against this one table.
#pragma once

#include <array>
#include <string_view>

namespace firtree::test_support {

struct WorkedResult {
  std::string_view name;     // RootStresses member
  std::string_view display;  // the window's text with "." as the mark
  std::string_view comma;    // the same text with "," as the mark
  std::string_view exact;    // the shortest text that reads back as the double
  double value;
};

inline constexpr std::array<WorkedResult, 9> kWorkedResults{{
    {"SectionTension", "61515612.5870101", "61515612,5870101", "61515612.5870101", 61515612.587010100},
    {"SectionBending", "19400000", "19400000", "19400000", 19400000},
    {"SectionTotal", "80915612.5870101", "80915612,5870101", "80915612.5870101", 80915612.587010100},
    {"ToothBending", "95682507.5104416", "95682507,5104416", "95682507.51044165", 95682507.510441646},
    {"ToothShear", "31696068.740519", "31696068,740519", "31696068.740518972", 31696068.740518972},
    {"ToothCrushing", "42667784.8430063", "42667784,8430063", "42667784.84300631", 42667784.843006313},
    {"FirstPairBending", "191365015.020883", "191365015,020883", "191365015.0208833", 191365015.02088329},
    {"FirstPairShear", "25356854.9924152", "25356854,9924152", "25356854.99241518", 25356854.992415179},
    {"FirstPairCrushing", "34134227.874405", "34134227,874405", "34134227.87440505", 34134227.874405049},
}};

// The 23 default texts typed with "," as the decimal mark, in read order.
inline constexpr std::array<std::string_view, 23> kCommaDefaultTexts{
    "7850", "3000", "220000", "15000", "20000", "92", "4", "1940", "0,15", "0,04", "0,625", "30", "0,012", "0,01", "0,015", "0,03", "0,01", "0,005", "0,002", "0,001", "0,0005", "0,74", "0,06"};

}  // namespace firtree::test_support
