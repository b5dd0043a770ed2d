#include "calc/calculation_steps.h"

namespace firtree {

// One step a line, however long its formula.
// clang-format off
const std::array<CalculationStep, kCalculationSteps> kCalculationStepTable{{
    {1, "AngularSpeed", "1/s", "(π × n) / 30", "", false, false},
    {2, "RotationFactor", "N/m⁴", "(Rho × AngularSpeed) × AngularSpeed", "", false, false},
    {3, "CentreRadius", "m", "Rk − L1", "", false, false},
    {4, "UpperArea", "m²", "(t × L) + (((a + t) × 0.5) × (L1 − L))", "", false, false},
    {5, "UpperForce", "N", "((RotationFactor × UpperArea) × B2) × CentreRadius", "", false, false},
    {6, "SectionForce", "N", "((Cl + Cb) + Cp) + UpperForce", "", false, false},
    {7, "SectionTension", "Pa", "SectionForce / (B2 × a)", "B2 × a", false, true},
    {8, "SectionModulus", "m³", "((B2 × a) × a) / 6", "", false, false},
    {9, "SectionBending", "Pa", "(((Ll / 2) + L1) × Pu) / SectionModulus", "SectionModulus", false, true},
    {10, "SectionTotal", "Pa", "SectionBending + SectionTension", "", false, true},
    {11, "ToothModulus", "m³", "((B2 × e1) × e1) / 6", "", false, false},
    {12, "BearingWidth", "m", "((d − R) − r) − Gap", "", false, false},
    {13, "BendingArm", "m", "((BearingWidth / 2) + R) + Gap", "", false, false},
    {14, "ThicknessDifference", "m", "e1 − e2", "", false, false},
    {15, "ToothAngle", "deg", "(arctan(d / ThicknessDifference) × 180) / π", "ThicknessDifference", true, false},
    {16, "ToothAngleTangent", "", "sin(w) / cos(w), w = (ToothAngle × π) / 180", "cos(w)", false, false},
    {17, "ShearOffset", "m", "(Gap + R) / ToothAngleTangent", "ToothAngleTangent", false, false},
    {18, "ShearWidth", "m", "e1 − ShearOffset", "", false, false},
    {19, "ToothArea", "m²", "(e1 − (0.5 × ThicknessDifference)) × d", "", false, false},
    {20, "ToothedLength", "m", "((Nz − 1) × S) + e1", "", false, false},
    {21, "ToothedHeight", "m", "cos(h) × ToothedLength, h = ((Alpha / 2) × π) / 180", "", true, false},
    {22, "HalfAngleTangent", "", "sin(h) / cos(h)", "cos(h)", false, false},
    {23, "BaseWidth", "m", "a − ((ToothedHeight × 2) × HalfAngleTangent)", "", false, false},
    {24, "RootArea", "m²",
     "((((ToothedHeight × 0.5) × (BaseWidth + a)) + UpperArea) + ((2 × ToothArea) × (Nz − 1))) + ((2 × d) × e1)",
     "", false, false},
    {25, "RootForce", "N", "(((((RotationFactor × RootArea) × 2) × π) × CentreRadius) × CentreRadius) / Zl", "Zl",
     false, false},
    {26, "TeethForce", "N", "((Cl + Cb) + Cp) + RootForce", "", false, false},
    {27, "ToothForce", "N", "TeethForce / ((cos(h) × 2) × Nz)", "(cos(h) × 2) × Nz", false, false},
    {28, "ToothMoment", "N·m", "ToothForce × BendingArm", "", false, false},
    {29, "ToothBending", "Pa", "ToothMoment / ToothModulus", "ToothModulus", false, true},
    {30, "ToothShear", "Pa", "ToothForce / (B2 × ShearWidth)", "B2 × ShearWidth", false, true},
    {31, "ToothCrushing", "Pa", "ToothForce / (B2 × BearingWidth)", "B2 × BearingWidth", false, true},
    {32, "FirstPairBending", "Pa", "(0.5 × Nz) × ToothBending", "", false, true},
    {33, "FirstPairShear", "Pa", "(0.2 × Nz) × ToothShear", "", false, true},
    {34, "FirstPairCrushing", "Pa", "(0.2 × Nz) × ToothCrushing", "", false, true},
}};
// clang-format on

}  // namespace firtree
