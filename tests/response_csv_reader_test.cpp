// The CSV reader against the core's own writers: both layouts read back to the numbers they
// were written from (the built-in table's floats bit for bit, the accurate table's to its
// printed decimals), each malformed file refused by its line, and the names a ZMA's comments
// give the run.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/simulation_run.h"
#include "io/response_csv_reader.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "scratch_path.h"
#include "settings/model_settings.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// Four rows, with frequencies rising from 10 Hz by a factor of 1.12246, since the reader refuses a
// frequency that does not rise. Two of the levels are then overwritten with the marks below.
std::vector<ResponseEntry> builtInEntries() {
  std::vector<ResponseEntry> entries;
  for (int i = 0; i < 4; ++i) {
    ResponseEntry e;
    e.frequency = 10.0f * std::pow(1.12246f, static_cast<float>(i));
    // Row 1, channel 2 gets about 80.123456 + 1.4 - 1.3 = 80.223456. Such fractions have no short
    // decimal form, so a writer that dropped digits would fail the bit comparison.
    for (int c = 0; c < kChannelCount; ++c) e.levelDb[c] = 80.123456f + 0.7f * c - 1.3f * i;
    e.impedance = 6.54321f + i;
    entries.push_back(e);
  }
  // The marks of the built-in run: no sample in the window, a microphone the wave missed.
  entries[0].levelDb[3] = -1000.0f;
  // An infinity has to survive as text too: the writer must print it in a form that the reader
  // takes as a number.
  entries[1].levelDb[5] = -std::numeric_limits<float>::infinity();
  return entries;
}

// Three rows at 100.123456, 200.123456 and 300.123456 Hz. Extra microphones lengthen both the
// microphone list and the levels of a row, so the two must grow by the same count. The phases of
// the microphones stay empty here; a test that needs them fills them in.
SweepResult accurateResult(std::size_t extra) {
  SweepResult r;
  r.microphones.resize(kMicrophoneCount + extra);
  for (int i = 0; i < 3; ++i) {
    SweepRow row;
    row.frequency = 100.0 * (i + 1) + 0.123456;
    for (std::size_t c = 0; c < kChannelCount + extra; ++c) {
      // The values carry more decimals than the table prints: row 1, channel 2 is 90 + 0.02469134
      // - 1 = 89.02469134. The step between channels is larger than the last printed decimal, so
      // swapped columns would show.
      row.levelDb.push_back(90.0 + 0.01234567 * c - i);
    }
    row.impedance = 7.654321 + i;
    row.impedancePhaseDeg = -12.3456 * (i + 1);
    row.excursionMm = 0.987654 / (i + 1);
    // Row 1 is the unsettled one, so both values of the flag go through the table.
    row.settled = i != 1;
    r.rows.push_back(row);
  }
  return r;
}

// Gives the sweep a far field with one row per sweep row at the same frequency, so that the two
// can share the lines of one table.
FarFieldResponse farFieldOf(const SweepResult& r) {
  FarFieldResponse f;
  for (const SweepRow& row : r.rows) {
    FarFieldRow fr;
    fr.frequency = row.frequency;
    fr.onAxisDb = 88.11111;
    fr.onAxisPhaseDeg = -45.6789;
    fr.groupDelayMs = 1.234567;
    fr.powerDb = 95.55555;
    fr.directivityIndexDb = 3.33333;
    fr.listeningWindowDb = 87.77777;
    f.rows.push_back(fr);
  }
  return f;
}

// What formatFixed wrote, read back.
double printed(double v, int decimals) {
  // The expected value takes the same route as the table's cell, number to text to number, so the
  // tests can compare exactly instead of choosing a tolerance. The dereference relies on the
  // formatted text being a number, so pass finite values.
  return *parseDouble(formatFixed(v, decimals));
}

// A refusal is recorded as a failure with its text, but the test goes on with an empty table.
// Callers must therefore assert the row count before they index the rows.
ResponseCsv parsed(const std::string& text) {
  auto read = parseResponseCsv(text, "t.csv");
  if (const Refusal* r = std::get_if<Refusal>(&read)) ADD_FAILURE() << r->text;
  return std::holds_alternative<ResponseCsv>(read) ? std::get<ResponseCsv>(read) : ResponseCsv{};
}

TEST(ResponseCsvReaderTest, TheBuiltInTableReadsBackBitForBit) {
  const std::vector<ResponseEntry> entries = builtInEntries();
  const ResponseCsv csv = parsed(builtInCsv(rowsFromEntries(entries)));
  EXPECT_FALSE(csv.accurate);
  EXPECT_FALSE(csv.hasFarField);
  ASSERT_EQ(csv.rows.size(), entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    SCOPED_TRACE(e);
    const SweepRow& row = csv.rows[e];
    // The reader holds doubles, so the value is narrowed back to the float it was written from.
    // Comparing bits is stricter than ==, which would let 0 and -0 pass as equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(row.frequency)),
              std::bit_cast<std::uint32_t>(entries[e].frequency));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(row.impedance)),
              std::bit_cast<std::uint32_t>(entries[e].impedance));
    ASSERT_EQ(row.levelDb.size(), static_cast<std::size_t>(kChannelCount));
    for (int c = 0; c < kChannelCount; ++c) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(row.levelDb[c])),
                std::bit_cast<std::uint32_t>(entries[e].levelDb[c]));
    }
  }
}

TEST(ResponseCsvReaderTest, TheAccurateTableReadsBackWithExtrasAndFarField) {
  // Four tables in all: without and with two extra microphones, each without and with the
  // far-field columns. The reader has to tell them apart from the text alone.
  for (std::size_t extra : {0u, 2u}) {
    for (bool far : {false, true}) {
      SCOPED_TRACE(::testing::Message() << extra << " extra, far field " << far);
      const SweepResult r = accurateResult(extra);
      const FarFieldResponse f = farFieldOf(r);
      const ResponseCsv csv = parsed(accurateCsv(r, far ? &f : nullptr));
      EXPECT_TRUE(csv.accurate);
      EXPECT_EQ(csv.extraMicrophones, extra);
      EXPECT_EQ(csv.hasFarField, far);
      ASSERT_EQ(csv.rows.size(), r.rows.size());
      for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const SweepRow& want = r.rows[i];
        const SweepRow& got = csv.rows[i];
        EXPECT_EQ(got.frequency, printed(want.frequency, 4));
        ASSERT_EQ(got.levelDb.size(), want.levelDb.size());
        // The loop runs over the written levels, so the extra microphones' columns are checked
        // along with the standard channels.
        for (std::size_t c = 0; c < want.levelDb.size(); ++c) {
          EXPECT_EQ(got.levelDb[c], printed(want.levelDb[c], 4)) << c;
        }
        EXPECT_EQ(got.impedance, printed(want.impedance, 4));
        EXPECT_EQ(got.impedancePhaseDeg, printed(want.impedancePhaseDeg, 3));
        EXPECT_EQ(got.excursionMm, printed(want.excursionMm, 4));
        EXPECT_EQ(got.settled, want.settled);
        if (far) {
          ASSERT_EQ(csv.farField.rows.size(), r.rows.size());
          const FarFieldRow& g = csv.farField.rows[i];
          // Both rows come from one line of the table, so their frequencies must agree exactly.
          EXPECT_EQ(g.frequency, got.frequency);
          EXPECT_EQ(g.onAxisDb, printed(f.rows[i].onAxisDb, 4));
          EXPECT_EQ(g.onAxisPhaseDeg, printed(f.rows[i].onAxisPhaseDeg, 3));
          EXPECT_EQ(g.groupDelayMs, printed(f.rows[i].groupDelayMs, 4));
          EXPECT_EQ(g.powerDb, printed(f.rows[i].powerDb, 4));
          EXPECT_EQ(g.directivityIndexDb, printed(f.rows[i].directivityIndexDb, 4));
          EXPECT_EQ(g.listeningWindowDb, printed(f.rows[i].listeningWindowDb, 4));
        }
      }
    }
  }
}

// The first row ends in \r\n, and its last cell must still read as a number or parsed() records a
// failure. The last row ends with the text itself and must not be dropped.
TEST(ResponseCsvReaderTest, WindowsLineEndsAndNoLastLineEndAreRead) {
  std::string text =
      std::string(kCsvHeader) + "\r\n10,1,2,3,4,5,6,7,8,9,6.5\r\n20,1,2,3,4,5,6,7,8,9,7";
  const ResponseCsv csv = parsed(text);
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[1].impedance, 7.0);
}

// Each malformed table is refused with the file's name, its line and what is wrong there.
TEST(ResponseCsvReaderTest, AMalformedTableIsRefusedByItsLine) {
  const std::string header = std::string(kCsvHeader) + "\n";
  const std::string good = "10,1,2,3,4,5,6,7,8,9,6.5\n";
  const std::string accurateHeader =
      "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance,impedancePhaseDeg,excursionMm,settled\n";
  struct Case {
    std::string text;
    std::string expected;  // the refusal's text after "t.csv, "
  };
  const Case cases[] = {
      {"", "line 1: there is no header: the file is empty"},
      {"frequency,level\n" + good, "line 1: the header \"frequency,level\" is neither"},
      {std::string(kCsvHeader) + ",extra\n" + good, "line 1: the header"},
      {header, "line 2: there is no line of results after the header"},
      {header + good + "20,1,2,3\n", "line 3: has 4 cells, the header 11"},
      {header + "10,1,2,x3,4,5,6,7,8,9,6.5\n", "line 2: cell 4 \"x3\" is not a number"},
      {header + "10,1,2,3,4,5,6,7,8,9,6,5\n", "line 2: has 12 cells, the header 11"},
      {header + "10,1,2,3,4,5,6,7,8,9,\n", "line 2: cell 11 \"\" is not a number"},
      {header + "10,1,2,3,4,5,6,7,8,9,6.5\n5,1,2,3,4,5,6,7,8,9,6.5\n",
       "line 3: the frequency \"5\" does not rise above the line before"},
      {header + "-10,1,2,3,4,5,6,7,8,9,6.5\n", "line 2: the frequency \"-10\" is not above 0 Hz"},
      {header + good + "\n" + good, "line 3: is empty"},
      {accurateHeader + "10,1,2,3,4,5,6,7,8,9,6.5,-3,0.1,2\n",
       "line 2: settled \"2\" is neither 0 nor 1"},
      // What no chart can show: a frequency near the double's end, two a hair apart, a value
      // whose scale would overflow the pixels.
      {header + "1e300,1,2,3,4,5,6,7,8,9,6.5\n",
       "line 2: the frequency \"1e300\" lies outside 0.001 to 10000000 Hz"},
      {header + good + "10.0000000000000002,1,2,3,4,5,6,7,8,9,6.5\n",
       "line 3: the frequency \"10.0000000000000002\" does not rise"},
      {header + good + "10.000000001,1,2,3,4,5,6,7,8,9,6.5\n",
       "line 3: the frequency \"10.000000001\" lies within a billionth of the line before"},
      {header + "10,1,2,3,4,5,6,7,8,9,1e200\n", "line 2: cell 11 \"1e200\" is larger than 1e+12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parseResponseCsv(c.text, "t.csv");
    ASSERT_TRUE(std::holds_alternative<Refusal>(read));
    const Refusal& refusal = std::get<Refusal>(read);
    EXPECT_EQ(refusal.caption, std::string(kErrorCaption));
    EXPECT_EQ(refusal.text.rfind("t.csv, " + c.expected, 0), 0u) << refusal.text;
  }
}

TEST(ResponseCsvReaderTest, AMissingFileOrAFolderIsRefusedByItsPath) {
  const std::string missing = testing::scratchPath("no-such.csv").string();
  auto read = readResponseCsv(missing);
  ASSERT_TRUE(std::holds_alternative<Refusal>(read));
  EXPECT_EQ(std::get<Refusal>(read).text, missing + ": cannot open the file");
  const std::filesystem::path folder = testing::scratchPath("folder.csv");
  // The folder's name ends in .csv, so the refusal must come from what is on the disk and not from
  // the extension.
  std::filesystem::create_directories(folder);
  read = readResponseCsv(folder.string());
  // Removed before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the folder behind.
  std::filesystem::remove(folder);
  ASSERT_TRUE(std::holds_alternative<Refusal>(read));
  EXPECT_EQ(std::get<Refusal>(read).text, folder.string() + ": is a folder, not a file");
}

// A table opens with comment lines naming its run; the reader takes them, and a refusal still
// counts the file's own lines.
TEST(ResponseCsvReaderTest, TheCommentLinesBeforeTheHeaderNameTheRun) {
  // The drawing's name holds a real line break. Written raw, it would split its comment line in
  // two and the rest would be read as part of the table.
  ExportHeader header{"box\n.bmp", "woofer", "0123456789abcdef"};
  const std::string table = csvComments(header) + builtInCsv(rowsFromEntries(builtInEntries()));
  auto read = parseResponseCsv(table, "t.csv");
  // The refusal after << is evaluated only when the assertion fails. On success the variant holds
  // a table, and std::get<Refusal> would throw.
  ASSERT_TRUE(std::holds_alternative<ResponseCsv>(read)) << std::get<Refusal>(read).text;
  const ResponseCsv& csv = std::get<ResponseCsv>(read);
  EXPECT_EQ(csv.header.runId, "0123456789abcdef");
  EXPECT_EQ(csv.header.drawing, "box\\n.bmp");  // as the comment holds it: escaped
  EXPECT_EQ(csv.header.driver, "woofer");
  EXPECT_EQ(csv.rows.size(), builtInEntries().size());
  read = parseResponseCsv(csvComments(header) + "frequency,L0\n", "t.csv");
  ASSERT_TRUE(std::holds_alternative<Refusal>(read));
  EXPECT_NE(std::get<Refusal>(read).text.find("t.csv, line 5: the header"), std::string::npos);
  // A comment line after the header is no comment: it is a line of the table, refused.
  read = parseResponseCsv(builtInCsv(rowsFromEntries(builtInEntries())) + "# late\n", "t.csv");
  EXPECT_TRUE(std::holds_alternative<Refusal>(read));
  // What the driver's Mms was taken to hold comes back with the names.
  ExportHeader massed = header;
  // The text has a colon, brackets and an apostrophe of its own, which the reader must keep as
  // part of the value. The driver is checked again afterwards, so that the two names do not run
  // together.
  massed.movingMass = "bare (Mms is the diaphragm's alone): 23.600 g loaded by the drawing's air";
  read = parseResponseCsv(csvComments(massed) + builtInCsv(rowsFromEntries(builtInEntries())),
                          "t.csv");
  ASSERT_TRUE(std::holds_alternative<ResponseCsv>(read)) << std::get<Refusal>(read).text;
  EXPECT_EQ(std::get<ResponseCsv>(read).header.movingMass, massed.movingMass);
  EXPECT_EQ(std::get<ResponseCsv>(read).header.driver, "woofer");
}

// The names come from the comment lines the core's writers put in the ZMA beside the CSV.
TEST(ResponseCsvReaderTest, TheZmaBesideTheTableNamesTheDrawingAndTheDriver) {
  const ModelSettings s = startupSettings();
  const ExportHeader header = namedExportHeader("/x/closed_box.bmp", "/y/woofer.driver", s);
  SweepResult accurate = accurateResult(0);
  // accurateResult leaves the phases empty, so each level gets a phase of zero here before the
  // response files are written from the sweep.
  for (SweepRow& row : accurate.rows) row.phaseDeg.assign(row.levelDb.size(), 0.0);
  const ResponseFileSet files = accurateResponseFiles(
      accurate,
      {header, AccurateSolverKind::kFrequency, MicrophoneScaling::kAsSolved, 2.83, 2.83, 0.01});
  const ExportHeader read = exportHeaderFromComments(files.impedance.text);
  // The header was made from full paths, yet the drawing comes back without its folder.
  EXPECT_EQ(read.drawing, "closed_box.bmp");
  EXPECT_EQ(read.driver, header.driver);
  EXPECT_EQ(read.driver.rfind("woofer.driver: Mms ", 0), 0u);

  const std::filesystem::path csv = testing::scratchPath("named.csv");
  // The same folder and the same stem as the CSV: that pairing is how the reader finds the ZMA.
  // The CSV itself is never created, so the names cannot come from it.
  const std::filesystem::path zma = testing::scratchPath("named.zma");
  EXPECT_FALSE(exportHeaderBeside(csv.string()));  // no ZMA there
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // next line reads it. The second write below truncates the file, which removes the comments.
  std::ofstream(zma) << files.impedance.text;
  const std::optional<ExportHeader> beside = exportHeaderBeside(csv.string());
  std::ofstream(zma) << "10 6.5 0\n";  // a ZMA without the comments names nothing
  const std::optional<ExportHeader> unnamed = exportHeaderBeside(csv.string());
  // Both results are already held, so the file goes before the assertions can leave the test. A
  // ZMA left behind would break the check for a missing one on the next run in the same folder.
  std::filesystem::remove(zma);
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->drawing, "closed_box.bmp");
  EXPECT_FALSE(unnamed);
}

}  // namespace
}  // namespace zozava
