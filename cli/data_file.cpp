/*
 * Builds the list of directories and probes them in order, so an earlier directory hides a file of
 * the same name in a later one.
 */
#include "cli/data_file.h"

#include <filesystem>
#include <system_error>

namespace firtree::cli {

std::vector<std::string> DataDirectories() {
  std::vector<std::string> dirs;
  // With an error code these calls do not throw; a directory that cannot be found is left out.
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (!error) dirs.push_back(current.string());
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) dirs.push_back(exe.parent_path().string());
  dirs.emplace_back(FIRTREE_DATA_DIR);
  return dirs;
}

std::optional<std::string> LocateDataFile(const std::string& name) {
  for (const std::string& dir : DataDirectories()) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::nullopt;
}

}  // namespace firtree::cli
