// firtree-calc --optimize OBJECTIVE --vary NAME=FROM:TO ... --allow NAME=PASCALS
// ... [NAME=TEXT ...]: the design within the ranges with the best objective
// that holds every given allowable; as text, CSV or JSON, with the chart of
// the optimiser's run (--plot) and the report of the optimum (--report).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/optimize.h"
#include "cli/output_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace firtree::cli {

struct OptimizeRequest {
  std::optional<std::string> objective;  // --optimize
  bool maximize = false;
  bool minimize = false;
  std::vector<std::string> vary;  // NAME=FROM:TO as given
  long starts = analysis::kDefaultOptimizeStarts;
  bool Requested() const { return objective.has_value(); }
};

struct OptimizeStudy {
  analysis::OptimizeSettings settings;
  analysis::OptimizeResult result;
};

CLI::Option* AddOptimizeOptions(CLI::App& app, OptimizeRequest& request);

// The settings the request, the common options and --seed ask for; the
// usage problem otherwise.
std::string OptimizeSettingsOf(const OptimizeRequest& request, const OutputOptions& options,
                               std::optional<std::uint64_t> seed,
                               analysis::OptimizeSettings& settings);

void WriteOptimizeText(const OptimizeStudy& study, char mark, std::ostream& out);
void WriteOptimizeCsv(const OptimizeStudy& study, const OutputOptions& options, std::ostream& out);
void WriteOptimizeJson(const OptimizeStudy& study, char mark, std::ostream& out);

}  // namespace firtree::cli
