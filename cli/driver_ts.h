// `--driver-ts fs=F,qms=Q,qes=Q,vas=L`: a driver given by its datasheet values, turned into
// Mms, Cms, Rms and BL by the driver dialog's Calculate (dialog 124 "OK"), with Sd and Re as
// the settings hold them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "settings/model_settings.h"

namespace zozava::batch {

struct SmallSignalDriver {
  float fs = 0.0f;  // Hz
  float qms = 0.0f;
  float qes = 0.0f;
  float vas = 0.0f;  // litres
};

// The fields that applySmallSignalDriver computes, as the settings registry names them.
inline constexpr std::array<std::string_view, 4> kSmallSignalResults{"mms", "cms", "rms", "bl"};

// The four keys, each exactly once, in any order; every value finite and above 0. On error
// the message says what is wrong.
std::variant<SmallSignalDriver, std::string> parseDriverTs(std::string_view text);

// Stores fs, qms, qes and vas and computes cms, mms, rms and bl from them and the settings'
// sd and re, through the same function as the Calculate dialog's "OK".
void applySmallSignalDriver(const SmallSignalDriver& driver, ModelSettings& s);

}  // namespace zozava::batch
