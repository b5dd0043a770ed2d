// A study's output (analysis/study_output.h) as one line of JSON: objects
// keep their keys' order, numbers are written round-trip. With --units a
// number that measures a quantity is in its chosen unit (the SI double divided
// by the unit's power of ten, once, correctly rounded; the SI double with
// --exact), and an object's output ends with the units its numbers are in:
//   "units": {"length": "mm", "stress": "MPa"}
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "analysis/study_output.h"
#include "cli/output_options.h"

namespace firtree::cli {

nlohmann::ordered_json JsonOf(const analysis::Output& output, const OutputOptions& options = {});

// The output as one line of JSON and a line feed.
void WriteStudyJson(const analysis::Output& output, const OutputOptions& options,
                    std::ostream& out);

}  // namespace firtree::cli
