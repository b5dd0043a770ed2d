// What the study commands share: the design they start from, and input
// arguments split into name and text. Number texts, failures and plurals for
// people are in report/study_text.h.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/study_types.h"
#include "report/study_text.h"

namespace firtree::cli {

// Exit status of a study whose arguments are wrong.
inline constexpr int kStudyUsageError = 2;

// The design of the assignments; inputs not given take their default values.
// A text that is no number is reported on err, naming its input ("input B2:
// '0,15' is not a valid floating point value"), and gives no design.
std::optional<RootInputs> StudyDesign(const std::vector<analysis::InputAssignment>& assignments,
                                      char mark, std::ostream& err);

// NAME=REST split at the first '='; the name must be an input's.
// Returns the problem, or an empty string.
std::string SplitInputArgument(std::string_view argument, std::string_view form,
                               const InputField** field, std::string_view* rest);

}  // namespace firtree::cli
