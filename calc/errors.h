// The failure classes of firtree. Every failure carries the message a user
// sees; what() returns it. The hierarchy mirrors how failures are grouped:
//
//   Exception
//   ├── EExternal ── EMathError ── EZeroDivide, EInvalidOp, EOverflow
//   └── EConvertError
//
// The picture reader has failure classes of its own (image/bitmap_error.h).
#pragma once

#include <exception>
#include <string>

namespace firtree {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

  // The class name as users and scripts see it ("EZeroDivide", ...).
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

// Each class knows its name (kName) as users and scripts see it; the three
// floating-point failures always carry the same text (kMessage). These are
// the one place of those names and texts.
#define FIRTREE_EXCEPTION_CLASS(Name, Base)                           \
  class Name : public Base {                                          \
   public:                                                            \
    static constexpr const char* kName = #Name;                       \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return kName; } \
  }

#define FIRTREE_MATH_FAILURE_CLASS(Name, Message)                     \
  class Name : public EMathError {                                    \
   public:                                                            \
    static constexpr const char* kName = #Name;                       \
    static constexpr const char* kMessage = Message;                  \
    Name() : EMathError(kMessage) {}                                  \
    const char* ClassName() const noexcept override { return kName; } \
  }

FIRTREE_EXCEPTION_CLASS(EExternal, Exception);
FIRTREE_EXCEPTION_CLASS(EMathError, EExternal);
FIRTREE_EXCEPTION_CLASS(EConvertError, Exception);

FIRTREE_MATH_FAILURE_CLASS(EZeroDivide, "Floating point division by zero");
FIRTREE_MATH_FAILURE_CLASS(EInvalidOp, "Invalid floating point operation");
FIRTREE_MATH_FAILURE_CLASS(EOverflow, "Floating point overflow");

}  // namespace firtree
