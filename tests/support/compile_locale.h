// Compiles a locale from the system's sources (Debian's `locales` package) with
// localedef, for tests of the decimal mark taken from the user's locale.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace firtree::test_support {

// Writes locale `name` (e.g. "ru_RU.UTF-8") from `source` (e.g. "ru_RU") into
// `dir`, for use with LOCPATH=dir. False when it cannot be made here.
inline bool CompileLocale(const std::string& source, const std::string& dir,
                          const std::string& name) {
  const std::string command =
      "localedef -i " + source + " -f UTF-8 " + dir + "/" + name + " >/dev/null 2>&1";
  // localedef may warn with a non-zero status and still write the locale.
  [[maybe_unused]] const int status = std::system(command.c_str());
  return std::filesystem::exists(dir + "/" + name + "/LC_NUMERIC");
}

}  // namespace firtree::test_support
