// firtree-calc --solve NAME=FROM:TO --allow GROUP=TEXT ... [NAME=TEXT ...]:
// the intervals of one input within [FROM, TO] where every given allowable
// holds, each end with what bounds it; as sentences, CSV or JSON.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/solve.h"
#include "analysis/study_types.h"
#include "cli/output_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace firtree::cli {

struct SolveRequest {
  std::optional<std::string> range;  // NAME=FROM:TO as given
  bool Requested() const { return range.has_value(); }
};

struct SolveStudy {
  const InputField* field = nullptr;
  std::string fromText;  // FROM and TO as given
  std::string toText;
  analysis::SolveSettings settings;
  analysis::SolveResult result;
};

CLI::Option* AddSolveOptions(CLI::App& app, SolveRequest& request);

// Checks the form NAME=FROM:TO before the decimal mark is known.
std::string CheckSolveSyntax(std::string_view argument);

// Returns 0; 1 when an input text is no number; 2 for a usage error (FROM
// not below TO, no --allow, the solved input also given).
int RunSolve(const SolveRequest& request, const std::vector<analysis::InputAssignment>& assignments,
             const OutputOptions& options, std::ostream& out, std::ostream& err);

void WriteSolveText(const SolveStudy& study, char mark, std::ostream& out);
void WriteSolveCsv(const SolveStudy& study, const OutputOptions& options, std::ostream& out);
void WriteSolveJson(const SolveStudy& study, std::ostream& out);

}  // namespace firtree::cli
