// firtree-calc --sensitivity [NAME=TEXT ...]: the elasticity of every stress
// to every input at one design, as a text table, CSV or JSON.
#pragma once

#include <ostream>
#include <vector>

#include "analysis/sensitivity.h"
#include "analysis/study_types.h"
#include "cli/output_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace firtree::cli {

struct SensitivityRequest {
  bool requested = false;
};

CLI::Option* AddSensitivityOptions(CLI::App& app, SensitivityRequest& request);

// Writes the table of the design of the assignments. Returns 0; 1 when a
// text is no number (the design itself failing is shown in the table).
int RunSensitivity(const SensitivityRequest& request,
                   const std::vector<analysis::InputAssignment>& assignments,
                   const OutputOptions& options, std::ostream& out, std::ostream& err);

// The three outputs, for the tests and the report.
void WriteSensitivityText(const analysis::SensitivityTable& table, char mark, std::ostream& out);
void WriteSensitivityCsv(const analysis::SensitivityTable& table, const OutputOptions& options,
                         std::ostream& out);
void WriteSensitivityJson(const analysis::SensitivityTable& table, std::ostream& out);

}  // namespace firtree::cli
