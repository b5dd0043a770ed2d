// A study's output as a tree of plain values, built once per study: the
// command line writes it as JSON, the Python module returns it as dicts,
// lists, tuples and floats. Every key and every note of a study is written
// in its Output function and nowhere else.
//
//   Output study = Output::Object();
//   study.Add("input", "B2");
//   study.Add("range", Output::Pair(0.05, 0.5));   // JSON [0.05, 0.5], Python (0.05, 0.5)
//   Output& intervals = study.Add("intervals", Output::List());
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "calc/root_stresses.h"
#include "calc/units.h"

namespace firtree::analysis {

class Output {
 public:
  enum class Kind : std::uint8_t {
    kNull,
    kBool,
    kInteger,   // a count, a step, ...
    kUnsigned,  // a seed
    kNumber,    // a double, written round-trip
    kText,
    kList,    // JSON array, Python list
    kPair,    // JSON array, Python tuple: two numbers that belong together
    kObject,  // keys in the order they were added
  };

  Output() = default;  // null
  Output(bool value) : kind_(Kind::kBool), integer_(value ? 1 : 0) {}
  Output(int value) : kind_(Kind::kInteger), integer_(value) {}
  Output(long value) : kind_(Kind::kInteger), integer_(value) {}
  Output(unsigned long value) : kind_(Kind::kUnsigned), unsigned_(value) {}
  Output(double value) : kind_(Kind::kNumber), number_(value) {}
  // A number that measures quantity, in its SI unit: the faces write it in
  // the unit chosen for output (analysis/units.h).
  Output(double value, Quantity quantity)
      : kind_(Kind::kNumber), quantity_(quantity), number_(value) {}
  Output(std::string value) : kind_(Kind::kText), text_(std::move(value)) {}
  Output(std::string_view value) : kind_(Kind::kText), text_(value) {}
  Output(const char* value) : kind_(Kind::kText), text_(value) {}

  static Output Object();
  static Output List();
  static Output Pair(double first, double second, Quantity quantity = Quantity::kCount);
  // A pair of any two values: two nulls stand for a pair that is not there
  // in a table whose columns stay (CsvRows).
  static Output Pair(Output first, Output second);

  Kind kind() const { return kind_; }
  bool AsBool() const { return integer_ != 0; }
  long AsInteger() const { return integer_; }
  unsigned long AsUnsigned() const { return unsigned_; }
  double AsNumber() const { return number_; }
  // What a number measures; kCount for a plain number.
  Quantity quantity() const { return quantity_; }
  const std::string& AsText() const { return text_; }
  // The items of a list, a pair or an object, in order; of an object, the
  // i-th key names the i-th item.
  const std::list<Output>& items() const { return items_; }
  const std::vector<std::string>& keys() const { return keys_; }

  // Adds a key to an object (keys are distinct); returns its value, which
  // stays where it is while more are added.
  Output& Add(std::string_view key, Output value);
  // Appends to a list; returns the item, which stays where it is.
  Output& Append(Output value);
  // The value of a key of an object, nullptr when there is none.
  const Output* Find(std::string_view key) const;
  bool Empty() const { return items_.empty(); }

 private:
  Kind kind_ = Kind::kNull;
  Quantity quantity_ = Quantity::kCount;
  long integer_ = 0;
  unsigned long unsigned_ = 0;
  double number_ = 0;
  std::string text_;
  std::vector<std::string> keys_;
  std::list<Output> items_;
};

// One value of a row flattened: its key path and the value.
struct FlatValue {
  std::string key;
  const Output* value = nullptr;
};

// A row of a study's table (CSV) as its columns: the keys of nested objects
// joined by '.', the items of a pair or a list keyed by their index from 0;
// a null stands for one column. The values point into row.
//   {"stress": "ToothBending", "monte_carlo": {"min": 9.4e7,
//    "exceedance": {"ci95": [0.073, 0.076]}}}
//   -> stress, monte_carlo.min, monte_carlo.exceedance.ci95.0, monte_carlo.exceedance.ci95.1
std::vector<FlatValue> Flatten(const Output& row);

// Which quantities the numbers of output measure, indexed by Quantity
// (kCount's entry stays false).
std::array<bool, kQuantities.size()> QuantitiesIn(const Output& output);

// The nine stresses by result name, in display order, each a stress.
Output StressesOutput(const RootStresses& stresses);

}  // namespace firtree::analysis
