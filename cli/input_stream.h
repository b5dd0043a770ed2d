// The input of a batch as firtree-calc reads it: a file descriptor (standard
// input, or a file opened by name) read straight into a buffer of its own.
// A pipe, a terminal, a socket or a character device comes as it is written:
// ComesAsWritten tells so, in_avail() says whether bytes are ready without a
// wait, and a wait for bytes ends with Interrupted when SIGINT or SIGTERM
// comes (cli/interruption.h), however long the writer takes.
//
//   InputStream in(STDIN_FILENO);
//   InputStream file("rows.csv");
//   if (!file) { /* errno says why */ }
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace firtree::cli {

class InputBuffer : public std::streambuf {
 public:
  // Reads fd, which stays open unless `owned`.
  InputBuffer(int fd, bool owned);
  ~InputBuffer() override;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  bool ComesAsWritten() const noexcept { return comesAsWritten_; }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* to, std::streamsize count) override;
  // For input that comes as written: 1 when bytes are ready, -1 at its end,
  // 0 when a read would wait. Otherwise 0.
  std::streamsize showmanyc() override;

 private:
  // Reads at most count bytes (at least one, or none at the end); throws
  // Interrupted, or std::ios_base::failure when the input cannot be read.
  std::size_t ReadSome(char* to, std::size_t count);

  int fd_;
  bool owned_;
  bool comesAsWritten_ = false;
  std::vector<char> buffer_;
};

// An istream over an InputBuffer. What the buffer throws leaves the stream's
// reads as it is (badbit is among its exceptions).
class InputStream : public std::istream {
 public:
  explicit InputStream(int fd);
  // Opens path for reading; the stream fails (errno set) when it cannot.
  explicit InputStream(const std::string& path);

 private:
  void Start();
  std::unique_ptr<InputBuffer> buffer_;
};

// Whether in is an InputStream whose input comes as it is written.
bool ComesAsWritten(const std::istream& in);

}  // namespace firtree::cli
