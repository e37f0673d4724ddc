// Driver data file: byte order fixed to little-endian whatever the host.
#include "settings/driver_file.h"

#include <bit>
#include <cstring>
#include <fstream>

#include "support/input_file.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// The file's fields in order.
std::array<SharedFloat*, 7> fileFields(ModelSettings& s) {
  return {&s.mms, &s.cms, &s.rms, &s.sd, &s.re, &s.sourceResistance, &s.bl};
}

void putLittleEndian(float v, std::uint8_t* out) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

float getLittleEndian(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(in[b]) << (8 * b);
  return std::bit_cast<float>(bits);
}

}  // namespace

std::array<std::uint8_t, kDriverFileBytes> driverFileBytes(const ModelSettings& s) {
  const float values[7] = {s.mms, s.cms, s.rms, s.sd, s.re, s.sourceResistance, s.bl};
  std::array<std::uint8_t, kDriverFileBytes> out{};
  for (int f = 0; f < 7; ++f) putLittleEndian(values[f], out.data() + 4 * f);
  return out;
}

int applyDriverFileBytes(const std::vector<std::uint8_t>& bytes, ModelSettings& s) {
  auto fields = fileFields(s);
  int set = 0;
  for (std::size_t f = 0; f < fields.size() && 4 * f + 4 <= bytes.size(); ++f) {
    *fields[f] = getLittleEndian(bytes.data() + 4 * f);
    ++set;
  }
  return set;
}

DriverFileLoad loadDriverFile(const std::string& path, ModelSettings& s) {
  DriverFileLoad result;
  // Never more than 28 bytes are read: a longer file is refused by its size alone.
  InputFileBytes read = readInputFile(path, kDriverFileBytes);
  if (read.problem) {
    result.unopened = read.problem->unopened;
    result.refusal = path + ": " + read.problem->text;
    return result;
  }
  if (read.bytes.size() != kDriverFileBytes) {
    result.refusal = path + ": is " + formatCount(read.bytes.size()) +
                     " bytes; a driver file is exactly " + formatCount(kDriverFileBytes) +
                     " (seven 4-byte numbers)";
    return result;
  }
  applyDriverFileBytes(std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end()), s);
  result.loaded = true;
  return result;
}

bool saveDriverFile(const std::string& path, const ModelSettings& s) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto bytes = driverFileBytes(s);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return static_cast<bool>(out.flush());
}

}  // namespace zozava
