// Private to the coders: the destinations they write into. Every coder writes
// through a sink that never passes the caller's capacity, so with too little
// room a coder's output is the longest prefix of its full output that fits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace mime::detail {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Put(const unsigned char* data, std::size_t size) = 0;
  virtual bool Full() const = 0;
  void Put(unsigned char c) { Put(&c, 1); }
  void Put(const char* text, std::size_t size) {
    Put(reinterpret_cast<const unsigned char*>(text), size);
  }
};

// A caller buffer of fixed capacity; bytes beyond it are dropped.
class BufferSink final : public ByteSink {
 public:
  BufferSink(unsigned char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  using ByteSink::Put;
  void Put(const unsigned char* data, std::size_t size) override {
    const std::size_t n = std::min(size, capacity_ - written_);
    if (n != 0) std::memcpy(out_ + written_, data, n);
    written_ += n;
  }
  bool Full() const override { return written_ == capacity_; }
  std::size_t Written() const { return written_; }
  std::size_t Room() const { return capacity_ - written_; }
  unsigned char* Cursor() const { return out_ + written_; }
  void Advance(std::size_t n) { written_ += n; }

 private:
  unsigned char* out_;
  std::size_t capacity_;
  std::size_t written_ = 0;
};

}  // namespace mime::detail
