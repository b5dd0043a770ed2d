// The command line of firtree-calc: options, then one design or a batch.
#pragma once

#include <istream>
#include <ostream>

namespace firtree::cli {

// Parses the arguments and runs. Returns the exit status: 0 success, 1 the
// one design failed, 2 a usage error or unreadable input or output.
int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace firtree::cli
