#include "cli/design_option.h"

#include <algorithm>
#include <string_view>

#include "calc/number_text.h"
#include "cli/allowable_option.h"
#include "cli/message.h"
#include "cli/study_common.h"
#include "formats/visible_text.h"

namespace firtree::cli {

namespace {

using formats::DesignEntry;
using formats::DesignEntryPlace;
using formats::DesignFile;
using formats::MarkedText;

// The input a NAME=... argument names, or nullptr.
const InputField* NamedInput(std::string_view argument) {
  return FindInputField(argument.substr(0, argument.find('=')));
}

bool NamesInput(const std::vector<std::string>& arguments, const InputField* field) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [&](const std::string& argument) { return NamedInput(argument) == field; });
}

// A problem of the file's, after the entry's place and without the name the
// option's message begins with where it says it again.
std::string AtEntry(const DesignFile& file, std::string_view table, const DesignEntry& entry,
                    std::string problem) {
  for (const std::string& prefix : {entry.key + "=" + entry.text + ": ", entry.key + ": ",
                                    "allowable \"" + entry.key + "\": "}) {
    if (problem.starts_with(prefix)) problem.erase(0, prefix.size());
  }
  return DesignEntryPlace(file, table, entry) + ": " + problem;
}

std::string InputArguments(const DesignFile& file, const GivenArguments& given, char mark,
                           std::vector<std::string>& arguments, DesignRecord& record) {
  for (const DesignEntry& entry : file.inputs) {
    const InputField* field = FindInputField(entry.key);
    if (field == nullptr) {
      return AtEntry(file, "inputs", entry, "unknown input (input names are listed by --help)");
    }
    const std::string text = MarkedText(entry, mark);
    double value = 0;
    if (std::string problem = ReadInputText(*field, text, mark, value); !problem.empty()) {
      return AtEntry(file, "inputs", entry, problem);
    }
    // The command line's wins, and a sweep or solve sets its own input.
    if (NamesInput(given.assignments, field) || NamesInput(given.stepped, field)) continue;
    record.fromFile.push_back(field);
    if (given.batch) {
      if (!record.batchBase) record.batchBase = DefaultRootInputs();
      (*record.batchBase).*field->member = value;
    } else {
      arguments.push_back(entry.key + "=" + text);
    }
  }
  return {};
}

std::string AllowableArguments(const DesignFile& file, const GivenArguments& given, char mark,
                               std::vector<std::string>& arguments) {
  analysis::Allowables onCommandLine{};
  for (const std::string& text : given.allowables) {
    AddAllowable(text, mark, onCommandLine);  // its problems are the command line's to report
  }
  for (const DesignEntry& entry : file.allowables) {
    const std::string argument = entry.key + "=" + MarkedText(entry, mark);
    analysis::Allowables one{};
    if (std::string problem = AddAllowable(argument, mark, one); !problem.empty()) {
      return AtEntry(file, "allowables", entry, problem);
    }
    bool overridden = false;
    for (std::size_t i = 0; i < one.size(); ++i) overridden |= one[i] && onCommandLine[i];
    if (!overridden) arguments.push_back("--allow=" + argument);
  }
  return {};
}

// [vary] with --optimize, [tolerances] with --tolerance; each entry as the
// option would take it.
std::string StudyArguments(const DesignFile& file, const GivenArguments& given, char mark,
                           std::vector<std::string>& arguments) {
  if (given.optimize) {
    for (const DesignEntry& entry : file.vary) {
      const std::string argument = entry.key + "=" + entry.text;
      RangeArgument range;
      if (std::string problem = ReadRangeArgument("--vary", argument, mark, range);
          !problem.empty()) {
        if (problem.starts_with("--vary: ")) problem.erase(0, 8);
        if (problem.starts_with("--vary ")) problem.erase(0, 7);
        return AtEntry(file, "vary", entry, problem);
      }
      if (!NamesInput(given.vary, range.field)) arguments.push_back("--vary=" + argument);
    }
  }
  if (given.tolerance) {
    for (const DesignEntry& entry : file.tolerances) {
      const std::string argument = entry.key + "=" + MarkedText(entry, mark);
      const InputField* field = nullptr;
      std::string_view rest;
      if (std::string problem = SplitInputArgument(argument, "NAME=TOL", &field, &rest);
          !problem.empty()) {
        return AtEntry(file, "tolerances", entry,
                       "unknown input (input names are listed by --help)");
      }
      if (!NamesInput(given.tolerances, field)) arguments.push_back("--tolerance=" + argument);
    }
  }
  return {};
}

}  // namespace

bool DesignRecord::FromFile(const InputField& field) const {
  return std::find(fromFile.begin(), fromFile.end(), &field) != fromFile.end();
}

std::string DesignFileArguments(const DesignFile& file, const GivenArguments& given,
                                std::vector<std::string>& arguments, DesignRecord& record) {
  record.filePath = file.path;
  record.header = file.header;
  // The file's texts are written with its own mark, "." unless it says.
  const char mark = file.header.decimalMark.empty() ? '.' : file.header.decimalMark[0];
  if (given.mark && *given.mark != mark) {
    return "--decimal-mark '" + formats::VisibleText({&*given.mark, 1}) +
           "': " + formats::VisibleText(file.path) + " writes its numbers with '" +
           std::string(1, mark) + "' (decimal_mark in [design]); give that mark or none";
  }
  if (!given.mark) arguments.push_back(std::string("--decimal-mark=") + mark);
  if (std::string problem = InputArguments(file, given, mark, arguments, record); !problem.empty())
    return problem;
  if (std::string problem = AllowableArguments(file, given, mark, arguments); !problem.empty())
    return problem;
  return StudyArguments(file, given, mark, arguments);
}

bool SaveDesignIfAsked(const DesignRecord& record, const RootInputs& values, char mark,
                       const analysis::Allowables& allowables, std::ostream& err) {
  if (!record.savePath) return true;
  // The shortest text that the reader of typed texts reads as the value.
  const CalculationMode mode;
  auto marked = [&](double value) {
    return formats::ValueTextInUnit(value, 0, mark, [&](std::string_view text) {
      return static_cast<double>(ReadInputValue(text, mark, mode)) == value;
    });
  };
  DesignFile design;
  design.header = record.header;
  design.header.decimalMark = std::string(1, mark);
  for (const InputField& field : kInputFields) {
    design.inputs.push_back({std::string(field.name), marked(values.*field.member), 0, 0, false});
  }
  for (std::size_t i = 0; i < allowables.size(); ++i) {
    if (allowables[i]) {
      design.allowables.push_back(
          {std::string(kResultFields[i].name), marked(*allowables[i]), 0, 0, false});
    }
  }
  design.tolerances = record.tolerances;
  design.vary = record.vary;
  if (const std::string problem = formats::WriteDesignFile(*record.savePath, design);
      !problem.empty()) {
    WriteMessage(err, *record.savePath + ": the design cannot be written: " + problem);
    return false;
  }
  return true;
}

}  // namespace firtree::cli
