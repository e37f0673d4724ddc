// The response table of a sweep as the batch runner prints it: an aligned table for a person
// on stdout, and CSV whose numbers read back bit for bit.
#pragma once

#include <ostream>
#include <vector>

#include "sweep/response_table.h"

namespace zozava::batch {

inline constexpr const char* kCsvHeader = "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance";

// A header with the units, then one row per entry: frequency and levels with two decimals,
// the impedance with three.
void writeResponseTable(std::ostream& out, const std::vector<ResponseEntry>& entries);

// kCsvHeader, then one row per entry, every number as "%.9g" ("-inf" for minus infinity).
void writeResponseCsv(std::ostream& out, const std::vector<ResponseEntry>& entries);

}  // namespace zozava::batch
