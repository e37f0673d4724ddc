// `--driver-ts fs=F,qms=Q,qes=Q,vas=L[,le=H,l2=H,r2=R]`: a driver given by its datasheet
// values, turned into Mms, Cms, Rms and BL by the driver dialog's Calculate (dialog 124 "OK",
// applySmallSignalDriver), with Sd and Re as the settings hold them.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "settings/driver_dialogs.h"

namespace zozava::batch {

// The four small-signal keys, each exactly once, in any order, every value finite and above
// 0; the coil's le and l2 (H) and r2 (Ohm) at most once each, finite and at least 0 (left
// out: 0). On error the message says what is wrong.
std::variant<SmallSignalDriver, std::string> parseDriverTs(std::string_view text);

}  // namespace zozava::batch
