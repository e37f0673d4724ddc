// Fuzzes the CSV reader of "Open results…": whatever the bytes, a refusal names the file and a
// line within the text and says why; an accepted table has a level per channel on every line,
// strictly rising positive frequencies and the far field's row beside each line when it has
// one; and a built-in table of floats written by the core's writer reads back bit for bit
// (a NaN as a NaN: the writer spells every NaN "nan", without its sign).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "io/response_csv_reader.h"
#include "io/response_tables.h"

namespace {

using namespace zozava;

void require(bool holds) {
  if (!holds) std::abort();
}

std::uint32_t bitsOf(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// The same float, bit for bit; a NaN of either sign is the writer's one "nan".
bool sameFloat(double read, float written) {
  if (std::isnan(written)) return std::isnan(read);
  return bitsOf(static_cast<float>(read)) == bitsOf(written);
}

std::size_t lineCount(std::string_view text) {
  const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return breaks + 1;
}

bool isFloat(double v) {
  return std::isnan(v) || static_cast<double>(static_cast<float>(v)) == v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::variant<ResponseCsv, Refusal> read = parseResponseCsv(text, "fuzz.csv");
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
    const std::string prefix = "fuzz.csv, line ";
    require(refusal->text.rfind(prefix, 0) == 0);
    const std::size_t line = std::stoul(refusal->text.substr(prefix.size()));
    require(line >= 1 && line <= lineCount(text) + 1);
    require(refusal->text.find(": ", prefix.size()) != std::string::npos);
    return 0;
  }
  const ResponseCsv& csv = std::get<ResponseCsv>(read);
  require(!csv.rows.empty());
  require(csv.accurate || (csv.extraMicrophones == 0 && !csv.hasFarField));
  require(csv.farField.rows.size() == (csv.hasFarField ? csv.rows.size() : 0));
  double last = 0.0;
  bool floats = !csv.accurate;
  for (const SweepRow& row : csv.rows) {
    require(std::isfinite(row.frequency) && row.frequency > last);
    last = row.frequency;
    require(row.levelDb.size() == kChannelCount + csv.extraMicrophones);
    floats = floats && isFloat(row.frequency) && isFloat(row.impedance) &&
             std::all_of(row.levelDb.begin(), row.levelDb.end(), isFloat);
  }
  // The built-in writer's "%.9g" of floats, read again: the same bits.
  if (floats) {
    std::vector<ResponseEntry> entries;
    for (const SweepRow& row : csv.rows) {
      ResponseEntry& e = entries.emplace_back();
      e.frequency = static_cast<float>(row.frequency);
      for (int c = 0; c < kChannelCount; ++c) e.levelDb[c] = static_cast<float>(row.levelDb[c]);
      e.impedance = static_cast<float>(row.impedance);
    }
    std::vector<SweepRow> rows;
    for (const ResponseEntry& e : entries) {
      SweepRow& row = rows.emplace_back();
      row.frequency = e.frequency;
      row.levelDb.assign(e.levelDb.begin(), e.levelDb.end());
      row.impedance = e.impedance;
    }
    const std::variant<ResponseCsv, Refusal> again =
        parseResponseCsv(builtInCsv(rows), "again.csv");
    require(std::holds_alternative<ResponseCsv>(again));
    const ResponseCsv& back = std::get<ResponseCsv>(again);
    require(back.rows.size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      require(sameFloat(back.rows[i].frequency, entries[i].frequency));
      require(sameFloat(back.rows[i].impedance, entries[i].impedance));
      for (int c = 0; c < kChannelCount; ++c) {
        require(sameFloat(back.rows[i].levelDb[c], entries[i].levelDb[c]));
      }
    }
  }
  return 0;
}
