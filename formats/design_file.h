// Design files: one design kept as a small TOML file, read and written as
// plain texts. What the texts mean (an input's value, an allowable, a range)
// is for the caller to read; this file only knows the tables and their form.
//
//   [design]
//   title = "Stage 5 rotor blade"
//   decimal_mark = "."
//
//   [inputs]
//   B2 = "150 mm"      # a text, read as the command line reads B2=150mm
//   n = 3000           # a number: its text as the file has it ("3000")
//
//   [allowables]
//   section = "89 MPa"
//
//   [tolerances]
//   e1 = "0.0001"      # what --tolerance e1=0.0001 takes
//
//   [vary]
//   B2 = "0.12:0.2"    # what --vary B2=0.12:0.2 takes
//
// Every problem is a DesignFileError whose message names the file, the line
// and the key: "opt.toml:7: [inputs] B2: a text or a number, not an array".
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace firtree::formats {

// One key of [inputs], [allowables], [tolerances] or [vary], where it stands.
struct DesignEntry {
  std::string key;
  // The value's text. A string is taken as it stands; a number is its text
  // in the file, without TOML's digit separators ("1_000.5" -> "1000.5"),
  // so that it reads as the same text typed on the command line would.
  std::string text;
  long line = 0;  // 1-based; 0 for an entry made by a program, not read
  long column = 0;
  bool number = false;  // a TOML number, whose text has '.' as its mark
};

// The [design] table: who and what the design is for. Empty texts are keys
// the file does not have.
struct DesignHeader {
  std::string title;
  std::string project;
  std::string part;
  std::string revision;
  std::string author;
  std::string decimalMark;  // one character, or "" where the file gives none
};

struct DesignFile {
  std::string path;  // as it was named to ReadDesignFile
  DesignHeader header;
  std::vector<DesignEntry> inputs;  // in the file's order
  std::vector<DesignEntry> allowables;
  std::vector<DesignEntry> tolerances;
  std::vector<DesignEntry> vary;
};

class DesignFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file read and checked for its form: known tables and [design] keys,
// a string or a number for every value ([vary]: a string), no table within
// another. Keys of the other tables are not checked against any list here.
// Throws DesignFileError.
DesignFile ReadDesignFile(const std::string& path);

// The same, of a text already read; path names it in messages.
DesignFile ParseDesignFile(std::string_view text, const std::string& path);

// An entry's text with the file's mark: a TOML number is written with '.',
// which becomes mark.
std::string MarkedText(const DesignEntry& entry, char mark);

// "opt.toml:7: [inputs] B2": where an entry of table stands, for a message
// about its value.
std::string DesignEntryPlace(const DesignFile& file, std::string_view table,
                             const DesignEntry& entry);

// The file's TOML text: [design] with its non-empty keys and decimal_mark,
// then every table with entries, each value written as a TOML string.
std::string DesignFileText(const DesignFile& design);

// The shortest text that reads back as value (a finite double in SI units)
// once written in a unit of 10^powerOfTen: the same digits with the decimal
// point moved, so that the reader, which adds the unit's power to the text's
// exponent, gets the same decimal number and so the same double. With mark
// as the decimal mark; the unit is the caller's to append.
//
//   0.180392535715618, -3  ->  "180.392535715618"      (then " mm")
//   89000000, 6            ->  "89"                    (then " MPa")
//   1.5e-30, -3            ->  "1.5E-27"
std::string ValueTextInUnit(double value, int powerOfTen, char mark = '.');

// The same for a reader that may not round every text correctly: the first
// of the shortest text, then 17, 18 ... 40 significant digits, that readsBack
// says gives value again (the last when none does).
std::string ValueTextInUnit(double value, int powerOfTen, char mark,
                            const std::function<bool(std::string_view)>& readsBack);

// DesignFileText written to path: to a temporary file in the same folder,
// renamed over path once complete. Returns the problem, or "".
std::string WriteDesignFile(const std::string& path, const DesignFile& design);

}  // namespace firtree::formats
