// A 64-bit FNV-1a digest of bytes, for the golden-result tests: a stored digest stands for a
// whole file or picture, so that any change to a stored result shows up as a failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zozava::testing {

inline std::uint64_t contentHash(const unsigned char* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

inline std::uint64_t contentHash(std::string_view text) {
  return contentHash(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

inline std::uint64_t contentHash(const std::vector<std::uint8_t>& bytes) {
  return contentHash(bytes.data(), bytes.size());
}

// "0x0123456789abcdef", as the tables of stored digests write them.
inline std::string hashText(std::uint64_t h) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace zozava::testing
