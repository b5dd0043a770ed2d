// The exit statuses of firtree-calc.
#pragma once

namespace firtree::cli {

inline constexpr int kSuccess = 0;        // done; in a batch, failed designs are in their rows
inline constexpr int kDesignFailed = 1;   // the one design failed; its message on standard error
inline constexpr int kUsageError = 2;     // usage error, unreadable input, malformed CSV,
                                          // output that cannot be written, out of memory
inline constexpr int kOverAllowable = 3;  // the one design ran, but a stress is over its
                                          // given allowable (--allow)
inline constexpr int kInterrupted = 130;  // stopped by SIGINT (Ctrl-C) or SIGTERM; the output
                                          // written ends at a whole row
// A study's question has no answer within its ranges: no optimum, no
// interval, no toleranced design that is a root, no sensitivity of a design
// that is no root. The same status as kOverAllowable: "the question asked of
// the design was answered no".
inline constexpr int kNoAnswer = 3;

}  // namespace firtree::cli
