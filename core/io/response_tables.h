// The response tables of both modes, for a person (aligned columns on stdout) and as CSV:
// one writer of columns that the built-in run's table (its float entries, "%.9g" in the CSV
// so that every value reads back bit for bit) and the accuracy mode's (fixed decimals, the
// phases, the excursion, the extra microphones) both go through. Used by the batch runner.
#pragma once

#include <array>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "sweep/far_field_response.h"
#include "sweep/response_table.h"
#include "sweep/sweep_row.h"

namespace zozava {

inline constexpr const char* kCsvHeader = "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance";
// The accuracy mode's columns after the levels L0 .. L8, the one after the extra microphones
// (L9, ...) and the far field's after it: what accurateCsv writes and readResponseCsv reads.
inline constexpr std::array<const char*, 3> kAccurateCsvMiddle{"impedance", "impedancePhaseDeg",
                                                               "excursionMm"};
inline constexpr const char* kSettledColumn = "settled";
inline constexpr std::array<const char*, 6> kFarFieldCsvColumns{
    "onAxisFarDb", "onAxisFarPhaseDeg",  "groupDelayMs",
    "powerDb",     "directivityIndexDb", "listeningWindowDb"};
// A level column's name: "L0", "L1", ...
std::string channelName(std::size_t channel);

// A column of a table for a person: its name, its unit (an empty unit line is left out when
// no column has one) and its width; every cell is right-aligned in it.
struct TableColumn {
  std::string name;
  std::string unit;
  std::size_t width = 0;
};

// The header (and unit) lines, then one line per row of cells, each followed by its note
// (when the notes are given).
std::string alignedTable(const std::vector<TableColumn>& columns,
                         const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::string>& notes = {});

// The names, then one line per row, comma-separated.
std::string csvTable(const std::vector<std::string>& names,
                     const std::vector<std::vector<std::string>>& rows);

// The built-in sweep's rows (its float entries exactly): a header with the units, then one
// row per frequency: frequency and levels with two decimals, the impedance with three.
std::string builtInTable(const std::vector<SweepRow>& rows);

// kCsvHeader, then one row per frequency, every number as "%.9g" of its float ("-inf" for
// minus infinity), so that each reads back bit for bit.
std::string builtInCsv(const std::vector<SweepRow>& rows);

// The accuracy mode's table: frequency,L0,...,L8,impedance,impedancePhaseDeg,excursionMm and
// one column L9, L10, ... per extra microphone, settled; with a far field (one row per sweep
// row) also onAxisFarDb,onAxisFarPhaseDeg,groupDelayMs,powerDb,directivityIndexDb,
// listeningWindowDb.
std::string accurateCsv(const SweepResult& result, const FarFieldResponse* farField = nullptr);

// The far field's polar response: frequency,angleDeg,levelDb,phaseDeg, one line per
// frequency and angle.
std::string polarCsv(const FarFieldResponse& farField);

// The accuracy mode's table for a person: frequency, the nine channels and the extra
// microphones, |Z|, its phase and the excursion; a frequency that did not reach its steady
// state is marked.
std::string accurateTable(const SweepResult& result);

}  // namespace zozava
