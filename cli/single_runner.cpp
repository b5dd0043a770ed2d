#include "cli/single_runner.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "calc/errors.h"
#include "calc/root_stresses.h"
#include "cli/csv_writer.h"
#include "cli/design_json.h"
#include "cli/result_text.h"

namespace firtree::cli {

namespace {

using ResultTexts = std::array<std::string, kResultFields.size()>;

ResultTexts TextsOf(const RootStresses& stresses, const OutputOptions& options) {
  ResultTexts texts;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    texts[i] = ResultText(stresses.*kResultFields[i].member, options);
  }
  return texts;
}

// name, value right-aligned, unit, then the window's caption:
//   SectionTension     61515612.5870101 Pa  Напряжение растяжения в сечении I  I (Па)
void WriteTable(const ResultTexts& texts, std::ostream& out) {
  std::size_t nameWidth = 0;
  std::size_t valueWidth = 0;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    nameWidth = std::max(nameWidth, kResultFields[i].name.size());
    valueWidth = std::max(valueWidth, texts[i].size());
  }
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    const ResultField& field = kResultFields[i];
    out << field.name << std::string(nameWidth - field.name.size() + 2, ' ')
        << std::string(valueWidth - texts[i].size(), ' ') << texts[i] << " Pa  "
        << field.caption << '\n';
  }
}

}  // namespace

int RunSingleDesign(const std::vector<InputAssignment>& assignments,
                    const OutputOptions& options, std::ostream& out, std::ostream& err) {
  auto textOf = [&](const InputField& field) -> std::string_view {
    for (const InputAssignment& assignment : assignments) {
      if (assignment.field == &field) return assignment.text;
    }
    return field.defaultText;
  };

  RootStresses stresses{};
  try {
    stresses = CalculateRootStresses(ConvertInputTexts(textOf, options.mark));
  } catch (const Exception& failure) {
    err << failure.Message() << '\n';
    return 1;
  }

  switch (options.format) {
    case OutputFormat::Text:
      WriteTable(TextsOf(stresses, options), out);
      break;
    case OutputFormat::Csv: {
      CsvWriter writer(out);
      for (const ResultField& field : kResultFields) writer.Cell(field.name);
      writer.EndRecord();
      for (const std::string& text : TextsOf(stresses, options)) writer.Cell(text);
      writer.EndRecord();
      break;
    }
    case OutputFormat::Json: {
      std::vector<GivenText> given;
      for (const InputAssignment& assignment : assignments) {
        given.push_back({assignment.field->name, assignment.text});
      }
      out << JsonLine(SucceededDesignJson(given, stresses, options)) << '\n';
      break;
    }
  }
  return 0;
}

}  // namespace firtree::cli
