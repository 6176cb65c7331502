// The fuzzer's bytes as a stream of choices; zeros once they run out, so
// every input, however short, builds a whole case.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenvaro::testing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::size_t remaining() const { return empty() ? 0 : size_ - pos_; }
  std::uint8_t next() { return empty() ? 0 : data_[pos_++]; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace quenvaro::testing
