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
    {"SectionTension", "61515612.5870101", "61515612,5870101", "61515612.5870101",
     61515612.587010100},
    {"SectionBending", "19400000", "19400000", "19400000", 19400000},
    {"SectionTotal", "80915612.5870101", "80915612,5870101", "80915612.5870101",
     80915612.587010100},
    {"ToothBending", "95682507.5104416", "95682507,5104416", "95682507.51044165",
     95682507.510441646},
    {"ToothShear", "31696068.740519", "31696068,740519", "31696068.740518972", 31696068.740518972},
    {"ToothCrushing", "42667784.8430063", "42667784,8430063", "42667784.84300631",
     42667784.843006313},
    {"FirstPairBending", "191365015.020883", "191365015,020883", "191365015.0208833",
     191365015.02088329},
    {"FirstPairShear", "25356854.9924152", "25356854,9924152", "25356854.99241518",
     25356854.992415179},
    {"FirstPairCrushing", "34134227.874405", "34134227,874405", "34134227.87440505",
     34134227.874405049},
}};

// The 23 default texts typed with "," as the decimal mark, in read order.
inline constexpr std::array<std::string_view, 23> kCommaDefaultTexts{
    "7850", "3000",  "220000", "15000", "20000",  "92",   "4",     "1940",
    "0,15", "0,04",  "0,625",  "30",    "0,012",  "0,01", "0,015", "0,03",
    "0,01", "0,005", "0,002",  "0,001", "0,0005", "0,74", "0,06"};

// The quantities of the worked example's steps, as checkpoints: the 23 stored
// as doubles (17 significant digits name each exactly) ...
struct WorkedCheckpoint {
  int step;
  std::string_view quantity;  // as the step table names it
  double value;
};

inline constexpr std::array<WorkedCheckpoint, 23> kWorkedCheckpoints{{
    {1, "AngularSpeed", 314.15926535897933},
    {2, "RotationFactor", 774763945.48551464},
    {3, "CentreRadius", 0.59499999999999997},
    {4, "UpperArea", 0.0016500000000000000},
    {5, "UpperForce", 114093.67552206058},
    {6, "SectionForce", 369093.67552206060},
    {8, "SectionModulus", 4.0000000000000003e-5},
    {11, "ToothModulus", 2.5000000000000002e-6},
    {12, "BearingWidth", 0.0065000000000000006},
    {13, "BendingArm", 0.0057499999999999999},
    {14, "ThicknessDifference", 0.0050000000000000001},
    {16, "ToothAngleTangent", 2},
    {17, "ShearOffset", 0.0012500000000000000},
    {18, "ShearWidth", 0.0087500000000000008},
    {19, "ToothArea", 7.5000000000000007e-5},
    {20, "ToothedLength", 0.045999999999999999},
    {22, "HalfAngleTangent", 0.26794919243112270},
    {23, "BaseWidth", 0.016188647850568092},
    {24, "RootArea", 0.0035483035203718858},
    {25, "RootForce", 66468.539577159434},
    {26, "TeethForce", 321468.53957715945},
    {27, "ToothForce", 41601.090221931154},
    {28, "ToothMoment", 239.20626877610414},
}};

// ... and the two kept in extended, to 21 significant digits (the last bits of
// arctangent and cosine may differ between maths libraries).
inline constexpr long double kWorkedToothAngle = 63.4349488229220106437L;       // step 15
inline constexpr long double kWorkedToothedHeight = 0.0444325880092971404403L;  // step 21

}  // namespace firtree::test_support
