// Finds a data file of the program ("1.bmp") as the window's help does: in the
// current directory, then beside the executable, then in the installed data
// directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace firtree::cli {

// The directories searched, in order.
std::vector<std::string> DataDirectories();

// The path of the first regular file called name in DataDirectories().
std::optional<std::string> LocateDataFile(const std::string& name);

}  // namespace firtree::cli
