// A study's table (analysis/study_output.h, a list of rows of the same keys)
// as CSV: a header of the rows' flattened keys (Flatten), then one record per
// row. Numbers are written as results are (display text, or round-trip with
// --exact, in the decimal mark; a number that measures a quantity in the unit
// --units chooses, its column then named "key [unit]" as a batch's results
// are), counts as whole numbers, true and false as
// yes and no, null as an empty cell.
#pragma once

#include <ostream>

#include "analysis/study_output.h"
#include "cli/output_options.h"

namespace firtree::cli {

void WriteStudyCsv(const analysis::Output& rows, const OutputOptions& options, std::ostream& out);

}  // namespace firtree::cli
