// Files written whole or not at all. What firtree-calc writes (a report, a
// chart) goes to a temporary file in the target's folder, which is flushed to
// the disk, closed, and only then renamed over the target: a full disk, a
// folder that cannot be written or a killed process leaves the file that was
// there before as it was (or none, when there was none), never a part of the
// new one.
//
//   std::string problem = WriteWholeFile("root.html", [&](std::ostream& out) { WriteReport(data,
//   out); }); if (!problem.empty()) err << "firtree-calc: root.html: the report cannot be written:
//   " << problem;
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace firtree::cli {

// Writes what `write` puts out into the file at path, whole. Returns "" when
// the file is in place, else the reason (the system's text, e.g. "No space
// left on device"), with no temporary file left behind. A new file gets the
// permissions of any new file (0666 less the umask); a file replaced keeps
// its own. A symbolic link is followed: the file it names is replaced. A
// device or a pipe (/dev/stdout) is written to as it is.
std::string WriteWholeFile(const std::string& path,
                           const std::function<void(std::ostream&)>& write);

}  // namespace firtree::cli
