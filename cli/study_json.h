// A study's output (analysis/study_output.h) as one line of JSON: objects
// keep their keys' order, numbers are written round-trip.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "analysis/study_output.h"

namespace firtree::cli {

nlohmann::ordered_json JsonOf(const analysis::Output& output);

// The output as one line of JSON and a line feed.
void WriteStudyJson(const analysis::Output& output, std::ostream& out);

}  // namespace firtree::cli
