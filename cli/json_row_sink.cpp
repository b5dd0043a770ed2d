#include "cli/json_row_sink.h"

#include <array>
#include <cstring>

#include "calc/calculation_steps.h"
#include "calc/fields.h"
#include "cli/result_text.h"
#include "formats/json_text.h"

namespace firtree::cli {

JsonRowSink::JsonRowSink(std::span<const std::string_view> names, const OutputOptions& options)
    : options_(options),
      anyAllowable_(AnyAllowable(options.allowable)),
      plainResults_(options.exact || (options.mark >= ' ' && options.mark <= '~' &&
                                      options.mark != '"' && options.mark != '\\')) {
  for (std::string_view name : names) {
    std::string key;
    formats::AppendJsonString(key, name);
    key += ':';
    keys_.push_back(std::move(key));
  }
}

void JsonRowSink::AppendRow(const DesignRow& row, std::string& out) const {
  out += "{\"inputs\":{";
  for (std::size_t column = 0; column < row.cells.size(); ++column) {
    if (column > 0) out += ',';
    out += keys_[column];
    formats::AppendJsonString(out, row.cells[column]);
  }
  out += '}';
  if (row.outcome.Succeeded()) {
    AppendResults(row.outcome.stresses, out);
    if (anyAllowable_) AppendAllowables(row.outcome.stresses, out);
  } else {
    out += ",\"error\":{\"class\":";
    formats::AppendJsonString(out, analysis::FailureClassName(row.outcome.failure));
    out += ",\"message\":";
    formats::AppendJsonString(out, row.message);
    AppendFailurePlace(row.outcome, out);
    out += '}';
  }
  out += "}\n";
}

void JsonRowSink::AppendFailurePlace(const analysis::DesignOutcome& outcome, std::string& out) {
  const int step = outcome.failedStep;
  if (outcome.failedInput >= 0) {
    out += ",\"input\":";
    formats::AppendJsonString(out,
                              kInputFields[static_cast<std::size_t>(outcome.failedInput)].name);
  } else if (step >= 1 && step <= kCalculationSteps) {
    out += ",\"step\":" + std::to_string(step) + ",\"quantity\":";
    formats::AppendJsonString(out,
                              kCalculationStepTable[static_cast<std::size_t>(step - 1)].quantity);
  }
}

void JsonRowSink::AppendResults(const RootStresses& stresses, std::string& out) const {
  if (!plainResults_) {  // a mark that needs escaping: rare, string by string
    std::array<char, kResultTextCapacity> text;
    out += ",\"results\":{";
    for (const ResultField& field : kResultFields) {
      if (&field != kResultFields.data()) out += ',';
      out += '"';
      out += field.name;
      out += "\":";
      formats::AppendJsonString(out, ResultText(stresses.*field.member, options_, text));
    }
    out += '}';
  } else {
    // Both objects are gathered in one buffer and appended at once.
    std::array<char, 2048> line;
    char* p = line.data();
    const auto put = [&p](std::string_view text) {
      std::memcpy(p, text.data(), text.size());
      p += text.size();
    };
    put(",\"results\":{");
    for (const ResultField& field : kResultFields) {
      if (&field != kResultFields.data()) *p++ = ',';
      *p++ = '"';
      put(field.name);
      put("\":\"");
      const std::string_view text =
          ResultText(stresses.*field.member, options_, ResultTextBuffer(p, kResultTextCapacity));
      p += text.size();
      *p++ = '"';
    }
    *p++ = '}';
    out.append(line.data(), static_cast<std::size_t>(p - line.data()));
  }
  std::array<char, 2048> line;
  char* p = line.data();
  const auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  put(",\"values\":{");
  for (const ResultField& field : kResultFields) {
    if (&field != kResultFields.data()) *p++ = ',';
    *p++ = '"';
    put(field.name);
    put("\":");
    p = formats::WriteJsonNumber(p, stresses.*field.member);
  }
  *p++ = '}';
  out.append(line.data(), static_cast<std::size_t>(p - line.data()));
}

void JsonRowSink::AppendAllowables(const RootStresses& stresses, std::string& out) const {
  out += ",\"allowable\":{";
  bool first = true;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!options_.allowable[i]) continue;
    if (!first) out += ',';
    first = false;
    const Margin margin = CheckAllowable(stresses.*kResultFields[i].member, *options_.allowable[i]);
    out += '"';
    out += kResultFields[i].name;
    out += "\":{\"allowable\":";
    formats::AppendJsonNumber(out, margin.allowable);
    out += ",\"margin\":";
    if (margin.ratio) {
      formats::AppendJsonNumber(out, *margin.ratio);
    } else {
      out += "null";
    }
    out += margin.over ? ",\"over\":true}" : ",\"over\":false}";
  }
  out += '}';
}

}  // namespace firtree::cli
