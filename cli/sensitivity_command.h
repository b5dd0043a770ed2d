// firtree-calc --sensitivity [NAME=TEXT ...]: the elasticity of every stress
// to every input at one design (analysis/sensitivity.h), as a text table,
// CSV or JSON.
#pragma once

#include <ostream>

#include "analysis/sensitivity.h"
#include "cli/output_options.h"

namespace firtree::cli {

// The text and CSV outputs (the JSON is the study's output description).
void WriteSensitivityText(const analysis::SensitivityTable& table, char mark, std::ostream& out);
void WriteSensitivityCsv(const analysis::SensitivityTable& table, const OutputOptions& options,
                         std::ostream& out);

}  // namespace firtree::cli
