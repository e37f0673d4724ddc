// The driver data file: the 28-byte binary form and what loading refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "scratch_path.h"
#include "settings/driver_file.h"

namespace zozava {
namespace {

// The startup driver as saved: seven 4-byte fields in the order mms, cms, rms, sd, re,
// sourceResistance, bl. The tests below also use it as the mark of settings that were left
// unchanged.
const std::array<std::uint8_t, 28> kDefaultBytes = {
    0xcd, 0xcc, 0x4c, 0x3d, 0x9a, 0x99, 0x19, 0x3f, 0x66, 0x66, 0xa6, 0x3f, 0x6f, 0x12,
    0x03, 0x3d, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0x41};

std::filesystem::path tempPath(const char* name) {
  return testing::scratchPath(name);
}

// Pins the layout itself. A save and load round trip would still pass if writer and reader changed
// the field order together, but files already on disk would no longer load correctly.
TEST(DriverFileTest, DefaultSettingsGiveTheKnownBytes) {
  EXPECT_EQ(driverFileBytes(startupSettings()), kDefaultBytes);
}

TEST(DriverFileTest, SaveThenLoadIsBitIdenticalAndNameIsKept) {
  ModelSettings s = startupSettings();
  // The seven values differ from one another and from the startup values, so a field that is
  // skipped or swapped shows up in the byte comparison below.
  s.mms = 0.0123456789f;
  s.cms = 1.0e-3f;
  s.rms = 0.7f;
  s.sd = 0.0214f;
  s.re = 5.6f;
  s.sourceResistance = 0.33f;
  s.bl = 7.77f;
  const auto path = tempPath("driver_no_extension");
  ASSERT_TRUE(saveDriverFile(path.string(), s));
  EXPECT_EQ(std::filesystem::file_size(path), 28u);
  ModelSettings t = startupSettings();
  t.fs = 42.0f;  // derived values are not recomputed on load
  ASSERT_TRUE(loadDriverFile(path.string(), t));
  EXPECT_EQ(driverFileBytes(t), driverFileBytes(s));
  EXPECT_EQ(t.fs, 42.0f);
  std::filesystem::remove(path);
}

// applyDriverFileBytes takes length / 4 whole fields, seven at most, and returns that number. With
// 14 bytes it sets three fields and ignores the two bytes left over; with 40 it sets seven and
// ignores the last twelve. loadDriverFile is stricter about length, so this holds for the byte
// function alone.
TEST(DriverFileTest, ShortFilesSetOnlyWholeFields) {
  struct Case {
    std::size_t length;
    int fieldsSet;
  };
  for (const Case c :
       {Case{0, 0}, Case{3, 0}, Case{12, 3}, Case{14, 3}, Case{27, 6}, Case{28, 7}, Case{40, 7}}) {
    SCOPED_TRACE(c.length);
    ModelSettings source = startupSettings();
    // Field f holds f + 1, which lets the loop below work out the expected value from the index.
    source.mms = 1.0f, source.cms = 2.0f, source.rms = 3.0f, source.sd = 4.0f;
    source.re = 5.0f, source.sourceResistance = 6.0f, source.bl = 7.0f;
    const auto full = driverFileBytes(source);
    // The 0xff filler remains only beyond byte 28, in the 40-byte case, where it must have no
    // effect. The std::min keeps the copy within both arrays.
    std::vector<std::uint8_t> bytes(c.length, 0xff);
    std::copy_n(full.begin(), std::min(c.length, full.size()), bytes.begin());
    ModelSettings s = startupSettings();
    EXPECT_EQ(applyDriverFileBytes(bytes, s), c.fieldsSet);
    const float got[7] = {s.mms, s.cms, s.rms, s.sd, s.re, s.sourceResistance, s.bl};
    const float defaults[7] = {0.05f, 0.6f, 1.3f, 0.032f, 10.0f, 0.0f, 17.0f};
    for (int f = 0; f < 7; ++f) {
      // For 14 bytes, fields 0 to 2 must read 1, 2, 3, and field 3 must still have its default of
      // 0.032.
      EXPECT_EQ(got[f], f < c.fieldsSet ? static_cast<float>(f + 1) : defaults[f]) << f;
    }
  }
}

TEST(DriverFileTest, MissingFileChangesNothing) {
  ModelSettings s = startupSettings();
  const DriverFileLoad load = loadDriverFile("/nonexistent/zozava/driver", s);
  EXPECT_FALSE(load);
  // unopened separates a path that could not be opened from a file whose kind or content was
  // refused.
  EXPECT_TRUE(load.unopened);
  EXPECT_EQ(driverFileBytes(s), kDefaultBytes);
}

// Binary mode and the string's own length put every byte on disk as given, zero bytes included.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A driver file is a regular file of exactly 28 bytes or a text driver; everything else is
// refused with the path and the reason, changes no field, and never blocks (a FIFO is not
// opened).
TEST(DriverFileTest, WhatIsNeitherFormIsRefused) {
  const std::filesystem::path folder = tempPath("hostile-drivers");
  // Clears what an interrupted run may have left behind; mkfifo fails when the name already
  // exists.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string f = folder.string();
  ASSERT_EQ(mkfifo((f + "/fifo").c_str(), 0600), 0);
  writeFile(folder / "empty", "");
  // Not being 28 bytes long, it is read as text, and the first byte already ends that.
  writeFile(folder / "short", std::string(27, '\x01'));
  // One byte over the limit. It is all '#', which would be a valid comment line, so the size is
  // the sole ground for refusing it.
  writeFile(folder / "huge", std::string(kMaxDriverTextBytes + 1, '#'));
  // 28 bytes of text: read as text, and no whole driver fits in so few.
  writeFile(folder / "text28", "sd = 1\nre = 1\nmms = 1\nbl = 1");

  struct Case {
    std::string path;
    bool unopened;
    std::string refusal;
  };
  const std::string notRegular = ": is not a regular file (a device, a FIFO or a socket)";
  const std::string forms =
      "a driver file is exactly 28 bytes (seven 4-byte numbers) or text lines NAME = VALUE";
  // A refusal is the path followed by the reason, which is why the empty path yields a message
  // that begins with a colon. Just the last two cases count as unopened; the folder, FIFO and
  // devices are told apart by their kind.
  const std::vector<Case> cases = {
      {f, false, f + ": is a folder, not a file"},
      {f + "/fifo", false, f + "/fifo" + notRegular},
      {"/dev/null", false, "/dev/null" + notRegular},
      {"/dev/zero", false, "/dev/zero" + notRegular},
      {f + "/empty", false, f + "/empty: is 0 bytes; " + forms},
      {f + "/short", false, f + "/short: line 1: holds a byte that is not text (0x01); " + forms},
      {f + "/huge", false, f + "/huge: is 65537 bytes, more than such a file can hold (65536)"},
      {f + "/text28", false,
       f + "/text28: line 4: the file ends without cms, rms: a driver needs sd, re and either "
           "mms, cms, rms, bl or fs, vas and two of qts, qms, qes"},
      {f + "/none", true, f + "/none: cannot open the file"},
      {"", true, ": the path is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ModelSettings s = startupSettings();
    const DriverFileLoad load = loadDriverFile(c.path, s);
    EXPECT_FALSE(load);
    EXPECT_EQ(load.unopened, c.unopened);
    EXPECT_EQ(load.refusal, c.refusal);
    EXPECT_TRUE(load.fields.empty());
    EXPECT_EQ(driverFileBytes(s), kDefaultBytes);
  }
  std::filesystem::remove_all(folder);
}

// An '=' among 28 bytes does not make them text: 0x3d is the high byte of the built-in
// driver's Mms (0.05 kg) and Sd (0.032 m^2).
TEST(DriverFileTest, BinaryFileWithAnEqualsByteLoadsAsBinary) {
  // Guards the premise of the test: if the startup values changed so that no byte equals '=', the
  // rest would pass without testing anything.
  ASSERT_NE(std::find(kDefaultBytes.begin(), kDefaultBytes.end(), '='), kDefaultBytes.end());
  const auto path = tempPath("driver_with_equals");
  writeFile(path, std::string(kDefaultBytes.begin(), kDefaultBytes.end()));
  ModelSettings s = startupSettings();
  // Spoils the first and the last field of the file, so the comparison below can succeed only if
  // the load really wrote them.
  s.mms = 1.0f;
  s.bl = 2.0f;
  const DriverFileLoad load = loadDriverFile(path.string(), s);
  ASSERT_TRUE(load) << load.refusal;
  EXPECT_EQ(driverFileBytes(s), kDefaultBytes);
  // A binary load reports all seven names, in file order.
  EXPECT_EQ(load.fields, std::vector<std::string_view>(kDriverFileFieldNames.begin(),
                                                       kDriverFileFieldNames.end()));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zozava
