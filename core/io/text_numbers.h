// Numbers as text the same way in every locale (dot decimals, no grouping), for the files and
// reports the core writes: the FRD, ZMA and CSV exports and the validation table.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace zozava {

// Fixed-point with `decimals` digits after the dot.
inline std::string formatFixed(double value, int decimals) {
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "nan";
  return std::string(buffer, r.ptr);
}

// The shortest text that reads back as the same double.
inline std::string formatExact(double value) {
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (r.ec != std::errc()) return "nan";
  return std::string(buffer, r.ptr);
}

// The shortest text that reads back as the same float.
inline std::string formatExact(float value) {
  char buffer[32];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (r.ec != std::errc()) return "nan";
  return std::string(buffer, r.ptr);
}

inline std::string padLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace zozava
