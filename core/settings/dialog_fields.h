// The texts of a dialog's edit fields, keyed by control number, and the reading of one field
// as a number (support/number_text reads and writes the numbers themselves). Used by every
// dialog's logic (driver, signal, recording-window, grid-size) and the desktop's dialogs.
#pragma once

#include <map>
#include <string>

#include "support/number_text.h"

namespace zozava {

// The texts of a dialog's edit fields, keyed by control number.
using FieldTexts = std::map<int, std::string>;

// The field with control number `control` of `texts`, read as readFieldNumber reads it; a
// missing field reads as an empty text, that is 0.
double readField(const FieldTexts& texts, int control);

}  // namespace zozava
