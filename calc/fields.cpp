#include "calc/fields.h"

#include <algorithm>
#include <cmath>

#include "calc/errors.h"
#include "calc/floating_point_mode.h"
#include "calc/number_text.h"

namespace firtree {

// Captions are the window's own texts; Latin and Cyrillic letters are mixed
// exactly as the window types them (e.g. the "n" of the speed is Latin, the
// "Р" of the density is Cyrillic).
const std::array<InputField, 23> kInputFields{{
    {"Rho", &RootInputs::Rho, "Плотность металла \"Р\" (кг/м3)", "kg/m3", "7850",
     Quantity::kDensity},
    {"n", &RootInputs::n, "Число оборотов турбины \"n\" (1/мин)", "1/min", "3000",
     Quantity::kSpeed},
    {"Cl", &RootInputs::Cl, "Центробежная сила лопатки \"Сл\" (Н)", "N", "220000",
     Quantity::kForce},
    {"Cb", &RootInputs::Cb, "Центробежная сила ленточного бандажа \"Сб\" (Н)", "N", "15000",
     Quantity::kForce},
    {"Cp", &RootInputs::Cp, "Центробежная сила проволочного бандажа \"Сп\" (Н)", "N", "20000",
     Quantity::kForce},
    {"Zl", &RootInputs::Zl, "Число лопаток \"Zл\"", "", "92", Quantity::kCount},
    {"Nz", &RootInputs::Nz, "Число зубьев с одной стороны хвостовика \"Nз\" (м)", "", "4",
     Quantity::kCount},
    {"Pu", &RootInputs::Pu, "Паровое усилие на лопатку \"Рu\" (Н)", "N", "1940", Quantity::kForce},
    {"B2", &RootInputs::B2, "\"В2\" (м)", "m", "0.15", Quantity::kLength},
    {"a", &RootInputs::a, "\"а\"   (м)", "m", "0.04", Quantity::kLength},
    {"Rk", &RootInputs::Rk, "\"Rk\" (м)", "m", "0.625", Quantity::kLength},
    {"Alpha", &RootInputs::Alpha, "Альфа (град)", "deg", "30", Quantity::kAngle},
    {"S", &RootInputs::S, "\"S\"   (м)", "m", "0.012", Quantity::kLength},
    {"d", &RootInputs::d, "\"d\"   (м)", "m", "0.01", Quantity::kLength},
    {"L", &RootInputs::L, "\"L\"   (м)", "m", "0.015", Quantity::kLength},
    {"L1", &RootInputs::L1, "\"L1\" (м)", "m", "0.03", Quantity::kLength},
    {"e1", &RootInputs::e1, "\"e1\" (м)", "m", "0.01", Quantity::kLength},
    {"e2", &RootInputs::e2, "\"е2\" (м)", "m", "0.005", Quantity::kLength},
    {"R", &RootInputs::R, "\"R\"  (м)", "m", "0.002", Quantity::kLength},
    {"r", &RootInputs::r, "\"r\"    (м)", "m", "0.001", Quantity::kLength},
    {"Gap", &RootInputs::Gap, "Зазор в соединении (м)", "m", "0.0005", Quantity::kLength},
    {"Ll", &RootInputs::Ll, "\"Lл\" (м)", "m", "0.74", Quantity::kLength},
    {"t", &RootInputs::t, "\"t\"    (м)", "m", "0.06", Quantity::kLength},
}};

const std::array<ResultField, 9> kResultFields{{
    {"SectionTension", &RootStresses::SectionTension, "Напряжение растяжения в сечении I  I (Па)",
     StressGroup::kSection, "Tension", ""},
    {"SectionBending", &RootStresses::SectionBending, "Напряжение изгиба в сечении I  I (Па)",
     StressGroup::kSection, "Bending", ""},
    {"SectionTotal", &RootStresses::SectionTotal, "Суммарные напряжения в сечении I I (Па)",
     StressGroup::kSection, "Total", "section"},
    {"ToothBending", &RootStresses::ToothBending, "Напряжение изгиба (Па)", StressGroup::kTooth,
     "Bending", "tooth-bending"},
    {"ToothShear", &RootStresses::ToothShear, "Напряжение среза (Па)", StressGroup::kTooth, "Shear",
     "tooth-shear"},
    {"ToothCrushing", &RootStresses::ToothCrushing,
     "Напряжение смятия на опорных поверхностях (Па)", StressGroup::kTooth, "Crushing",
     "tooth-crushing"},
    {"FirstPairBending", &RootStresses::FirstPairBending, "Напряжение изгиба (Па)",
     StressGroup::kFirstPair, "Bending", "pair-bending"},
    {"FirstPairShear", &RootStresses::FirstPairShear, "Напряжение среза (Па)",
     StressGroup::kFirstPair, "Shear", "pair-shear"},
    {"FirstPairCrushing", &RootStresses::FirstPairCrushing, "Напряжение смятия (Па)",
     StressGroup::kFirstPair, "Crushing", "pair-crushing"},
}};

const std::array<StressGroupField, 3> kStressGroups{{
    {"Section", "Section I-I"},
    {"Tooth", "Tooth"},
    {"FirstPair", "First pair of teeth"},
}};

const InputField* FindInputField(std::string_view name) {
  auto it = std::find_if(kInputFields.begin(), kInputFields.end(),
                         [&](const InputField& f) { return f.name == name; });
  return it == kInputFields.end() ? nullptr : &*it;
}

const ResultField* FindResultField(std::string_view name) {
  auto it = std::find_if(kResultFields.begin(), kResultFields.end(),
                         [&](const ResultField& f) { return f.name == name; });
  return it == kResultFields.end() ? nullptr : &*it;
}

std::string FailureMessage(const DesignOutcome& outcome, std::string_view failedText,
                           UnitReading units, char mark) {
  if (outcome.failure == FailureKind::kConvertError) {
    if (units == UnitReading::kAccepted && outcome.failedInput >= 0) {
      const InputField& field = kInputFields[static_cast<std::size_t>(outcome.failedInput)];
      std::string problem = UnitProblem(field.name, field.quantity, failedText, mark);
      if (!problem.empty()) return problem;
    }
    return InvalidNumberMessage(failedText);
  }
  return std::string(FailureKindMessage(outcome.failure));
}

void ThrowIfFailed(const DesignOutcome& outcome, std::string_view failedText) {
  if (!outcome.Succeeded()) ThrowFailure(outcome.failure, FailureMessage(outcome, failedText));
}

RootInputs DefaultRootInputs() {
  std::array<std::string_view, kInputFields.size()> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kInputFields[i].defaultText;
  RootInputs inputs{};
  const CalculationMode mode;
  ReadDesignTexts(
      inputs, [&](std::size_t i) { return &texts[i]; }, '.', mode, UnitReading::kNone);
  return inputs;
}

}  // namespace firtree
