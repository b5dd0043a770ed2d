// --design FILE, --save-design FILE and the title options of firtree-calc.
//
// A design file's values are taken as if they had been typed as arguments
// before the command line's own: its [inputs] as NAME=TEXT, its
// [allowables] as --allow, its [vary] as --vary (with --optimize) and its
// [tolerances] as --tolerance (with --tolerance). Whatever the command line
// gives for the same input, stress or setting wins.
//
//   firtree-calc --design stage5.toml B2=0.16 --report stage5.html
//   firtree-calc --design stage5.toml --optimize root-force --save-design opt.toml
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/allowables.h"
#include "calc/fields.h"
#include "calc/root_stresses.h"
#include "formats/design_file.h"

namespace firtree::cli {

// Where a run's design came from and what it is called: what the report's
// title block and inputs table say and --save-design writes.
struct DesignRecord {
  formats::DesignHeader header;  // the file's [design], each key overridden by --title ...
  std::string filePath;          // --design FILE, "" without
  std::vector<const InputField*> fromFile;       // the inputs whose text the file gave
  std::optional<std::string> savePath;           // --save-design FILE
  std::vector<formats::DesignEntry> tolerances;  // the study's settings as taken, to save
  std::vector<formats::DesignEntry> vary;
  // Under --csv: the design file's inputs, the values of the inputs that
  // have no column.
  std::optional<RootInputs> batchBase;

  bool FromFile(const InputField& field) const;
};

// What the command line gives of its own, before a design file joins it.
struct GivenArguments {
  std::optional<char> mark;              // --decimal-mark
  std::vector<std::string> assignments;  // NAME=TEXT
  std::vector<std::string> allowables;   // --allow
  bool optimize = false;                 // --optimize OBJECTIVE
  std::vector<std::string> vary;         // --vary
  bool tolerance = false;                // --tolerance
  std::vector<std::string> tolerances;   // --tolerance
  bool batch = false;                    // --csv: the file's inputs are the rows' base
  std::vector<std::string> stepped;      // --sweep, --solve: NAME=... of the input they set
};

// The arguments that the design file adds before the command line's own, its
// values checked as their options check them; record.fromFile receives the
// inputs it gives. Returns the problem ("opt.toml:7: [inputs] B2: 'x' is not
// a valid floating point value"), or "".
std::string DesignFileArguments(const formats::DesignFile& file, const GivenArguments& given,
                                std::vector<std::string>& arguments, DesignRecord& record);

// Writes --save-design's file, when it was asked for: the design values,
// each as the shortest text that reads back as the same double, with the
// mark of the run, and the allowables, tolerances and ranges of the run.
// Returns false, with the message on err, when the file cannot be written.
bool SaveDesignIfAsked(const DesignRecord& record, const RootInputs& values, char mark,
                       const analysis::Allowables& allowables, std::ostream& err);

}  // namespace firtree::cli
