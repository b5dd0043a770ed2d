#include "analysis/study_output.h"

#include <stdexcept>

#include "calc/fields.h"

namespace firtree::analysis {

Output Output::Object() {
  Output object;
  object.kind_ = Kind::kObject;
  return object;
}

Output Output::List() {
  Output list;
  list.kind_ = Kind::kList;
  return list;
}

Output Output::Pair(double first, double second, Quantity quantity) {
  return Pair(Output(first, quantity), Output(second, quantity));
}

Output Output::Pair(Output first, Output second) {
  Output pair;
  pair.kind_ = Kind::kPair;
  pair.items_ = {std::move(first), std::move(second)};
  return pair;
}

Output& Output::Add(std::string_view key, Output value) {
  if (kind_ != Kind::kObject) throw std::logic_error("Output::Add: not an object");
  if (Find(key) != nullptr) throw std::logic_error("Output::Add: a key is added twice");
  keys_.emplace_back(key);
  items_.push_back(std::move(value));
  return items_.back();
}

Output& Output::Append(Output value) {
  if (kind_ != Kind::kList) throw std::logic_error("Output::Append: not a list");
  items_.push_back(std::move(value));
  return items_.back();
}

const Output* Output::Find(std::string_view key) const {
  auto item = items_.begin();
  for (const std::string& name : keys_) {
    if (name == key) return &*item;
    ++item;
  }
  return nullptr;
}

namespace {

void FlattenInto(const Output& value, const std::string& key, std::vector<FlatValue>& flat) {
  const bool object = value.kind() == Output::Kind::kObject;
  if (!object && value.kind() != Output::Kind::kPair && value.kind() != Output::Kind::kList) {
    flat.push_back({key, &value});
    return;
  }
  std::size_t index = 0;
  for (const Output& item : value.items()) {
    const std::string name = object ? value.keys()[index] : std::to_string(index);
    FlattenInto(item, key.empty() ? name : key + "." + name, flat);
    ++index;
  }
}

}  // namespace

std::vector<FlatValue> Flatten(const Output& row) {
  std::vector<FlatValue> flat;
  FlattenInto(row, "", flat);
  return flat;
}

namespace {

void MarkQuantities(const Output& output, std::array<bool, kQuantities.size()>& in) {
  if (output.kind() == Output::Kind::kNumber && output.quantity() != Quantity::kCount) {
    in[static_cast<std::size_t>(output.quantity())] = true;
  }
  for (const Output& item : output.items()) MarkQuantities(item, in);
}

}  // namespace

std::array<bool, kQuantities.size()> QuantitiesIn(const Output& output) {
  std::array<bool, kQuantities.size()> in{};
  MarkQuantities(output, in);
  return in;
}

Output StressesOutput(const RootStresses& stresses) {
  Output values = Output::Object();
  for (const ResultField& field : kResultFields)
    values.Add(field.name, Output(stresses.*field.member, Quantity::kStress));
  return values;
}

}  // namespace firtree::analysis
