// The failure classes of firtree. Every failure carries the message a user
// sees; what() returns it. The hierarchy mirrors how failures are grouped:
//
//   Exception
//   ├── EExternal ── EMathError ── EZeroDivide, EInvalidOp, EOverflow
//   └── EConvertError
//
// The picture reader adds its own classes under Exception (ui/bitmap.h).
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

#define FIRTREE_EXCEPTION_CLASS(Name, Base)                           \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

FIRTREE_EXCEPTION_CLASS(EExternal, Exception);
FIRTREE_EXCEPTION_CLASS(EMathError, EExternal);
FIRTREE_EXCEPTION_CLASS(EConvertError, Exception);

// The three floating-point failures always carry the same text.
class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
  const char* ClassName() const noexcept override { return "EZeroDivide"; }
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
  const char* ClassName() const noexcept override { return "EInvalidOp"; }
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
  const char* ClassName() const noexcept override { return "EOverflow"; }
};

}  // namespace firtree
