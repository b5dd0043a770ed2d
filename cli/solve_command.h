// firtree-calc --solve NAME=FROM:TO --allow NAME=TEXT ... [NAME=TEXT ...]:
// the intervals of one input within [FROM, TO] where every given allowable
// holds, each end with what bounds it; as sentences, CSV or JSON.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/solve.h"
#include "cli/output_options.h"

namespace firtree::cli {

// One run of the solve: the range as given, the settings and what was found.
struct SolveRun {
  const InputField* field = nullptr;
  std::string fromText;  // FROM and TO as given
  std::string toText;
  analysis::SolveSettings settings;
  analysis::SolveResult result;
};

void WriteSolveText(const SolveRun& run, const OutputOptions& options, std::ostream& out);
void WriteSolveCsv(const SolveRun& run, const OutputOptions& options, std::ostream& out);

}  // namespace firtree::cli
