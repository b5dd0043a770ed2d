#include "cli/json_row_sink.h"

#include <array>
#include <cstring>

#include "calc/calculation_steps.h"
#include "calc/fields.h"
#include "cli/result_text.h"
#include "formats/json_text.h"

namespace firtree::cli {

namespace {

// Room for a bound of bytes at the end of a string, written through a
// pointer; End cuts the string to what was written.
class OutputRoom {
 public:
  OutputRoom(std::string& out, std::size_t bound) : out_(out), start_(out.size()) {
    out.resize(start_ + bound);
  }
  char* Begin() { return out_.data() + start_; }
  void End(const char* end) { out_.resize(static_cast<std::size_t>(end - out_.data())); }

 private:
  std::string& out_;
  std::size_t start_;
};

char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

}  // namespace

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
  // ,"results":{ and each key with its text, },"values":{ and each key with
  // its number, }, and a comma before every key.
  const std::size_t text_room =
      plainResults_ ? kResultTextCapacity + 2 : formats::JsonStringCapacity(kResultTextCapacity);
  resultsRoom_ = 32;
  for (const ResultField& field : kResultFields) {
    std::string key;
    formats::AppendJsonString(key, field.name);
    key += ':';
    resultsRoom_ += 2 * (1 + key.size()) + text_room + formats::kJsonNumberCapacity;
    resultKeys_.push_back(std::move(key));
  }
}

void JsonRowSink::AppendRow(const DesignRow& row, std::string& out) const {
  AppendInputs(row.cells, out);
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

void JsonRowSink::AppendInputs(std::span<const std::string_view> cells, std::string& out) const {
  constexpr std::string_view kOpening = "{\"inputs\":{";
  std::size_t room = kOpening.size() + 1;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    room += 1 + keys_[column].size() + formats::JsonStringCapacity(cells[column].size());
  }
  OutputRoom output(out, room);
  char* p = Put(output.Begin(), kOpening);
  for (std::size_t column = 0; column < cells.size(); ++column) {
    if (column > 0) *p++ = ',';
    p = Put(p, keys_[column]);
    p = formats::WriteJsonString(p, cells[column]);
  }
  *p++ = '}';
  output.End(p);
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
  OutputRoom output(out, resultsRoom_);
  char* p = Put(output.Begin(), ",\"results\":{");
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (i > 0) *p++ = ',';
    p = Put(p, resultKeys_[i]);
    const double value = stresses.*kResultFields[i].member;
    if (plainResults_) {  // the text written in place
      *p++ = '"';
      p += ResultText(value, options_, ResultTextBuffer(p, kResultTextCapacity)).size();
      *p++ = '"';
    } else {  // a mark that needs escaping
      std::array<char, kResultTextCapacity> text;
      p = formats::WriteJsonString(p, ResultText(value, options_, text));
    }
  }
  p = Put(p, "},\"values\":{");
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (i > 0) *p++ = ',';
    p = Put(p, resultKeys_[i]);
    p = formats::WriteJsonNumber(p, stresses.*kResultFields[i].member);
  }
  *p++ = '}';
  output.End(p);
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
