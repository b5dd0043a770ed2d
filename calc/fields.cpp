#include "calc/fields.h"

#include <algorithm>

#include "calc/number_text.h"

namespace firtree {

// Captions are the window's own texts; Latin and Cyrillic letters are mixed
// exactly as the window types them (e.g. the "n" of the speed is Latin, the
// "Р" of the density is Cyrillic).
const std::array<InputField, 23> kInputFields{{
    {"Rho", &RootInputs::Rho, "Edit1", "Label2", "Плотность металла \"Р\" (кг/м3)", "kg/m3", "7850", 0},
    {"n", &RootInputs::n, "Edit2", "Label3", "Число оборотов турбины \"n\" (1/мин)", "1/min", "3000", 1},
    {"Cl", &RootInputs::Cl, "Edit3", "Label4", "Центробежная сила лопатки \"Сл\" (Н)", "N", "220000", 2},
    {"Cb", &RootInputs::Cb, "Edit4", "Label5", "Центробежная сила ленточного бандажа \"Сб\" (Н)", "N", "15000", 3},
    {"Cp", &RootInputs::Cp, "Edit5", "Label6", "Центробежная сила проволочного бандажа \"Сп\" (Н)", "N", "20000", 4},
    {"Zl", &RootInputs::Zl, "Edit6", "Label7", "Число лопаток \"Zл\"", "", "92", 5},
    {"Nz", &RootInputs::Nz, "Edit7", "Label20", "Число зубьев с одной стороны хвостовика \"Nз\" (м)", "", "4", 6},
    {"Pu", &RootInputs::Pu, "Edit8", "Label8", "Паровое усилие на лопатку \"Рu\" (Н)", "N", "1940", 7},
    {"B2", &RootInputs::B2, "Edit9", "Label10", "\"В2\" (м)", "m", "0.15", 8},
    {"a", &RootInputs::a, "Edit20", "Label15", "\"а\"   (м)", "m", "0.04", 16},
    {"Rk", &RootInputs::Rk, "Edit10", "Label12", "\"Rk\" (м)", "m", "0.625", 9},
    {"Alpha", &RootInputs::Alpha, "Edit23", "Label26", "Альфа (град)", "deg", "30", 18},
    {"S", &RootInputs::S, "Edit13", "Label18", "\"S\"   (м)", "m", "0.012", 10},
    {"d", &RootInputs::d, "Edit22", "Label19", "\"d\"   (м)", "m", "0.01", 17},
    {"L", &RootInputs::L, "Edit14", "Label21", "\"L\"   (м)", "m", "0.015", 11},
    {"L1", &RootInputs::L1, "Edit12", "Label13", "\"L1\" (м)", "m", "0.03", 22},
    {"e1", &RootInputs::e1, "Edit15", "Label22", "\"e1\" (м)", "m", "0.01", 12},
    {"e2", &RootInputs::e2, "Edit24", "Label23", "\"е2\" (м)", "m", "0.005", 19},
    {"R", &RootInputs::R, "Edit16", "Label24", "\"R\"  (м)", "m", "0.002", 13},
    {"r", &RootInputs::r, "Edit25", "Label25", "\"r\"    (м)", "m", "0.001", 20},
    {"Gap", &RootInputs::Gap, "Edit17", "Label27", "Зазор в соединении (м)", "m", "0.0005", 14},
    {"Ll", &RootInputs::Ll, "Edit18", "Label11", "\"Lл\" (м)", "m", "0.74", 15},
    {"t", &RootInputs::t, "Edit11", "Label14", "\"t\"    (м)", "m", "0.06", 23},
}};

const std::array<ResultField, 9> kResultFields{{
    {"SectionTension", &RootStresses::SectionTension, "Label40", "Label29", "Напряжение растяжения в сечении I  I (Па)"},
    {"SectionBending", &RootStresses::SectionBending, "Label41", "Label30", "Напряжение изгиба в сечении I  I (Па)"},
    {"SectionTotal", &RootStresses::SectionTotal, "Label42", "Label31", "Суммарные напряжения в сечении I I (Па)"},
    {"ToothBending", &RootStresses::ToothBending, "Label43", "Label33", "Напряжение изгиба (Па)"},
    {"ToothShear", &RootStresses::ToothShear, "Label44", "Label34", "Напряжение среза (Па)"},
    {"ToothCrushing", &RootStresses::ToothCrushing, "Label45", "Label35", "Напряжение смятия на опорных поверхностях (Па)"},
    {"FirstPairBending", &RootStresses::FirstPairBending, "Label46", "Label37", "Напряжение изгиба (Па)"},
    {"FirstPairShear", &RootStresses::FirstPairShear, "Label47", "Label38", "Напряжение среза (Па)"},
    {"FirstPairCrushing", &RootStresses::FirstPairCrushing, "Label48", "Label39", "Напряжение смятия (Па)"},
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

void AssignInputValue(RootInputs& inputs, const InputField& field,
                      std::string_view text, char mark) {
  inputs.*field.member = StoreAsDouble(ParseInputValue(text, mark));
}

RootInputs ConvertInputTexts(
    const std::function<std::string_view(const InputField&)>& textOf, char mark) {
  RootInputs inputs{};
  for (const InputField& field : kInputFields) {
    AssignInputValue(inputs, field, textOf(field), mark);
  }
  return inputs;
}

RootInputs DefaultRootInputs() {
  return ConvertInputTexts([](const InputField& f) { return f.defaultText; }, '.');
}

}  // namespace firtree
