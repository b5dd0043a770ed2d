#include "cli/json_row_sink.h"

#include <algorithm>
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

char* PutText(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// The "checks" list: for each broken condition its name, quantity, value (a
// number that reads back as the same double) and message (BrokenConditionText
// with mark).
void AppendChecksJson(std::string& out, std::span<const analysis::BrokenCondition> checks,
                      char mark) {
  out += '[';
  bool first = true;
  for (const analysis::BrokenCondition& broken : checks) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    formats::AppendJsonString(out, broken.condition->name);
    out += ",\"quantity\":";
    formats::AppendJsonString(out, broken.condition->quantity);
    out += ",\"value\":";
    formats::AppendJsonNumber(out, broken.value);
    out += ",\"message\":";
    formats::AppendJsonString(out, analysis::BrokenConditionText(broken, mark));
    out += '}';
  }
  out += ']';
}

}  // namespace

JsonRowSink::Piece::Piece(std::string_view bytes) : text(bytes) {
  bytes.copy(head.data(), std::min(bytes.size(), kPieceCopy));
}

JsonRowSink::JsonRowSink(std::span<const std::string_view> names, const OutputOptions& options,
                         ChecksIn checksIn, Quantity firstColumn)
    : options_(options),
      checksIn_(checksIn),
      anyAllowable_(analysis::AnyAllowable(options.allowable)),
      plainResults_(options.exact || (options.mark >= ' ' && options.mark <= '~' &&
                                      options.mark != '"' && options.mark != '\\')),
      stressPower_(OutputPowerOfTen(options, Quantity::kStress)) {
  if (options.units.AnyChosen()) {
    unitsMember_ = ",\"units\":{";
    if (firstColumn != Quantity::kCount && firstColumn != Quantity::kStress) {
      formats::AppendJsonString(unitsMember_, analysis::QuantityKey(firstColumn));
      unitsMember_ += ':';
      formats::AppendJsonString(unitsMember_, OutputUnitText(options, firstColumn));
      unitsMember_ += ',';
    }
    unitsMember_ += "\"stress\":";
    formats::AppendJsonString(unitsMember_, OutputUnitText(options, Quantity::kStress));
    unitsMember_ += '}';
  }
  // {"inputs":{"Rho":" before the first text, ","n":" before the next; a
  // column that is no input name is one passed through (--keep):
  // "},"keep":{"Design":" before the first, ","Stage":" before the next.
  // The pieces of the input columns (inputs true) or the kept ones.
  const auto addPieces = [&](std::string_view before, bool inputs, std::vector<std::size_t>& of,
                             std::vector<Piece>& pieces) {
    for (std::size_t column = 0; column < names.size(); ++column) {
      if ((FindInputField(names[column]) != nullptr) != inputs) continue;
      std::string text(before);
      formats::AppendJsonString(text, names[column]);
      text += ":\"";
      inputsRoom_ += text.size();
      of.push_back(column);
      pieces.emplace_back(text);
      before = "\",";
    }
  };
  addPieces("{\"inputs\":{", true, inputColumns_, inputPieces_);
  addPieces(inputColumns_.empty() ? "{\"inputs\":{},\"keep\":{" : "\"},\"keep\":{", false,
            keptColumns_, keptPieces_);
  inputsRoom_ += kPieceCopy + 3;  // the last copy's overrun, and "\"}" or "{\"inputs\":{}"

  // ,"results":{"SectionTension":" and ","SectionBending":" ... before the
  // texts; "},"values":{"SectionTension": and ,"SectionBending": ... before
  // the numbers.
  const std::size_t text_room =
      plainResults_ ? kResultTextCapacity : formats::JsonStringCapacity(kResultTextCapacity) - 2;
  resultsRoom_ = kPieceCopy + 2;
  std::string_view before_text = ",\"results\":{";
  std::string_view before_number = "\"},\"values\":{";
  for (const ResultField& field : kResultFields) {
    std::string text(before_text);
    formats::AppendJsonString(text, field.name);
    text += ':';
    std::string number(before_number);
    number += std::string_view(text).substr(before_text.size());
    text += '"';
    resultPieces_.emplace_back(text);
    valuePieces_.emplace_back(number);
    resultsRoom_ += resultPieces_.back().text.size() + valuePieces_.back().text.size() + text_room +
                    formats::kJsonNumberCapacity;
    before_text = "\",";
    before_number = ",";
  }
}

void JsonRowSink::AppendRow(const analysis::DesignRow& row, std::string& out) const {
  const bool succeeded = row.outcome.Succeeded();
  std::size_t room = inputsRoom_ + (succeeded ? resultsRoom_ : 0);
  for (std::string_view cell : row.cells) room += formats::JsonStringCapacity(cell.size());
  // A row that fits is written on the stack and appended in one copy: the
  // string's resize would first fill the whole bound with zeros.
  std::array<char, 8192> buffer;
  if (room <= buffer.size()) {
    const char* end = WriteRow(row, buffer.data());
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  } else {
    OutputRoom output(out, room);
    output.End(WriteRow(row, output.Begin()));
  }
  if (succeeded) {
    if (anyAllowable_) AppendAllowables(row.outcome.stresses, row.checks.empty(), out);
  } else {
    out += ",\"error\":{\"class\":";
    formats::AppendJsonString(out, FailureClassName(row.outcome.failure));
    out += ",\"message\":";
    formats::AppendJsonString(out, row.message);
    AppendFailurePlace(row.outcome, out);
    out += '}';
  }
  if (options_.checks && (checksIn_ == ChecksIn::kEveryRow || !row.checks.empty())) {
    out += ",\"checks\":";
    AppendChecksJson(out, row.checks, options_.mark);
  }
  out += unitsMember_;
  out += "}\n";
}

char* JsonRowSink::WriteRow(const analysis::DesignRow& row, char* p) const {
  p = WriteInputs(row.cells, p);
  return row.outcome.Succeeded() ? WriteResults(row.outcome.stresses, p) : p;
}

char* JsonRowSink::WriteInputs(std::span<const std::string_view> cells, char* p) const {
  if (cells.empty()) return PutText(p, "{\"inputs\":{}");
  for (std::size_t i = 0; i < inputColumns_.size(); ++i) {
    p = Put(p, inputPieces_[i]);
    p = formats::WriteJsonStringContent(p, cells[inputColumns_[i]]);
  }
  for (std::size_t i = 0; i < keptColumns_.size(); ++i) {
    p = Put(p, keptPieces_[i]);
    p = formats::WriteJsonStringContent(p, cells[keptColumns_[i]]);
  }
  std::memcpy(p, "\"}", 2);
  return p + 2;
}

void JsonRowSink::AppendFailurePlace(const DesignOutcome& outcome, std::string& out) {
  const analysis::FailurePlace place = analysis::PlaceOf(outcome);
  if (place.input) {
    out += ",\"input\":";
    formats::AppendJsonString(out, *place.input);
  } else if (place.step) {
    out += ",\"step\":" + std::to_string(*place.step) + ",\"quantity\":";
    formats::AppendJsonString(out, place.quantity);
  }
}

char* JsonRowSink::WriteResults(const RootStresses& stresses, char* p) const {
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    p = Put(p, resultPieces_[i]);
    const double value = stresses.*kResultFields[i].member;
    if (plainResults_) {  // the text written in place
      p += ResultText(value, options_, ResultTextBuffer(p, kResultTextCapacity), stressPower_)
               .size();
    } else {  // a mark that needs escaping
      std::array<char, kResultTextCapacity> text;
      p = formats::WriteJsonStringContent(p, ResultText(value, options_, text, stressPower_));
    }
  }
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    p = Put(p, valuePieces_[i]);
    p = formats::WriteJsonNumber(
        p, analysis::ValueInUnit(stresses.*kResultFields[i].member, stressPower_));
  }
  *p++ = '}';
  return p;
}

void JsonRowSink::AppendAllowables(const RootStresses& stresses, bool root,
                                   std::string& out) const {
  out += ",\"allowable\":{";
  bool first = true;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!options_.allowable[i]) continue;
    if (!first) out += ',';
    first = false;
    const analysis::AllowableCheck check =
        analysis::CheckAllowable(stresses.*kResultFields[i].member, *options_.allowable[i], root);
    out += '"';
    out += kResultFields[i].name;
    out += "\":{\"allowable\":";
    formats::AppendJsonNumber(out, analysis::ValueInUnit(check.allowable, stressPower_));
    out += ",\"reserve_factor\":";
    if (check.reserveFactor) {
      formats::AppendJsonNumber(out, *check.reserveFactor);
    } else {
      out += "null";
    }
    out += check.over ? ",\"over\":true}" : ",\"over\":false}";
  }
  out += '}';
}

}  // namespace firtree::cli
