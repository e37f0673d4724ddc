// Dialog logic without windows: reading a dialog's fields, and what opening, the Calculate
// button and saving do to the settings in each dialog (support/number_text's own reading and
// writing of numbers is tested in number_text_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "settings/dialog_fields.h"
#include "settings/driver_dialogs.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "settings/signal_dialogs.h"

namespace zozava {
namespace {

// ---- Reading a field -------------------------------------------------------------------

TEST(FieldReading, MissingFieldReadsAsZero) {
  // Only control 1073 is in the map, so reading 1074 shows that an absent control gives 0 and does
  // not throw or touch the map, which is const here.
  const FieldTexts texts = {{1073, "4.5"}};
  EXPECT_EQ(readField(texts, 1073), 4.5);
  EXPECT_EQ(readField(texts, 1074), 0.0);
}

// ---- Driver dialogs 118 and 124 --------------------------------------------------------

namespace dc = driver_control;

// Compares just the controls listed in `expected`; additional ones in `actual` pass unnoticed,
// which is why callers check the size separately where the full set matters. The ASSERT keeps `at`
// from throwing on an absent control, but it leaves only this helper: the calling test goes on.
void expectTexts(const FieldTexts& actual, const FieldTexts& expected) {
  for (const auto& [control, text] : expected) {
    ASSERT_TRUE(actual.count(control)) << "control " << control;
    EXPECT_EQ(actual.at(control), text) << "control " << control;
  }
}

// The dialog's units differ from the stored ones: Cms is shown times 1000 (0.6 as 600.0000) and Sd
// times 10000 (0.032 as 320.0000), while Mms is shown as stored. Fs has two decimals on opening,
// but four after a refill from the Calculate dialog.
TEST(DriverDialog, OpensWithTheDefaults) {
  ModelSettings s = startupSettings();
  const FieldTexts texts = openDriverDialog(s);
  EXPECT_EQ(texts.size(), 10u);
  expectTexts(texts, {{dc::kMms, "0.0500"},
                      {dc::kCms, "600.0000"},
                      {dc::kRms, "1.3000"},
                      {dc::kBl, "17.0000"},
                      {dc::kSd, "320.0000"},
                      {dc::kRe, "10.0000"},
                      {dc::kFs, "0.92"},
                      {dc::kQms, "0.2221"},
                      {dc::kQes, "0.0100"},
                      {dc::kVas, "89491.0547"}});
  // Opening stores the four dependent values.
  const DependentParameters d = computeDependentParameters(s);
  // Exact float equality is meant: opening must store the very results of
  // computeDependentParameters, not values read back from the rounded texts.
  EXPECT_EQ(s.vas, d.vas);
  EXPECT_EQ(s.qes, d.qes);
  EXPECT_EQ(s.qms, d.qms);
  EXPECT_EQ(s.fs, d.fs);
  // An independent check of the resonance formula 1 / (2 pi sqrt(Mms Cms)): sqrt(0.05 * 0.6) is
  // 0.1732, which gives 0.919, shown above as 0.92.
  EXPECT_NEAR(s.fs, 1.0 / (2 * M_PI * std::sqrt(0.05 * 0.6)), 1e-5);
}

// Dialog 124 with a typical woofer, then the refill of dialog 118 and its Save.
TEST(DriverDialog, CalculateFromSmallSignalThenSave) {
  // The order matters: opening the driver dialog first stores the dependent values, and the
  // Calculate dialog then shows that stored Vas, 89491.0547.
  ModelSettings s = startupSettings();
  openDriverDialog(s);
  FieldTexts calc = openCalculateDialog(s);
  EXPECT_EQ(calc.size(), 6u);
  expectTexts(calc, {{dc::kSd, "320.0000"}, {dc::kRe, "10.0000"}, {dc::kVas, "89491.0547"}});
  calc[dc::kSd] = "320";
  calc[dc::kRe] = "6";
  calc[dc::kFs] = "40";
  calc[dc::kQms] = "5";
  calc[dc::kQes] = "0.4";
  calc[dc::kVas] = "100";
  // Works backwards from the small-signal values. With w = 2 pi 40 = 251.3, Cms follows from Vas
  // and Sd (0.6705 as shown), Mms = 1 / (w² Cms) = 0.0236, Rms = w Mms / Qms = 1.1869 and Bl =
  // sqrt(w Mms Re / Qes) = 9.435.
  calculateFromSmallSignal(calc, s);

  const FieldTexts refill = refillDriverDialog(s);
  expectTexts(refill, {{dc::kMms, "0.0236"},
                       {dc::kCms, "0.6705"},
                       {dc::kRms, "1.1869"},
                       {dc::kBl, "9.4350"},
                       {dc::kSd, "320.0000"},
                       {dc::kRe, "6.0000"},
                       {dc::kFs, "40.0000"},
                       {dc::kQms, "5.0000"},
                       {dc::kQes, "0.4000"},
                       {dc::kVas, "100.0000"}});

  // Save reads the refilled texts, so the settings take the four-decimal values and lose the finer
  // digits that the calculation left in them.
  saveDriverDialog(refill, s);
  EXPECT_EQ(s.mms, 0.0236f);
  EXPECT_EQ(s.cms, static_cast<float>(0.6705 * 0.001));
  EXPECT_EQ(s.rms, 1.1869f);
  EXPECT_EQ(s.bl, 9.435f);
  EXPECT_EQ(s.sd, 0.032f);
  EXPECT_EQ(s.re, 6.0f);
  // Save recomputes vas, qes and qms from the rounded values; fs waits for the next opening.
  const DependentParameters d = computeDependentParameters(s);
  EXPECT_EQ(s.vas, d.vas);
  EXPECT_EQ(s.qes, d.qes);
  EXPECT_EQ(s.qms, d.qms);
  // Were Fs recomputed here, the rounded Mms and Cms would give about 40.01; exactly 40 shows that
  // the calculated value is still the stored one.
  EXPECT_EQ(s.fs, 40.0f);
  // Rounding to four decimals moves the dependent values slightly, hence the tolerances: Qms, for
  // example, comes out near 4.9986 instead of 5.
  EXPECT_NEAR(s.vas, 100.0, 0.05);
  EXPECT_NEAR(s.qms, 5.0, 0.005);
  EXPECT_NEAR(s.qes, 0.4, 0.0005);
}

// Opening and saving without an edit is not neutral: Mms 0.00123 is shown as 0.0012 and stored
// back as 0.0012, and Cms 0.00061234 becomes 0.0006123.
TEST(DriverDialog, SaveKeepsOnlyTheShownDecimals) {
  ModelSettings s = startupSettings();
  s.mms = 0.00123f;
  s.cms = 0.00061234f;
  const FieldTexts texts = openDriverDialog(s);
  EXPECT_EQ(texts.at(dc::kMms), "0.0012");
  EXPECT_EQ(texts.at(dc::kCms), "0.6123");
  saveDriverDialog(texts, s);
  EXPECT_EQ(s.mms, 0.0012f);
  EXPECT_EQ(s.cms, static_cast<float>(0.6123 * 0.001));
  EXPECT_EQ(s.sd, static_cast<float>(320.0 * 0.0001));
}

// Text that is no number reads as 0 here, with no refusal, unlike in the extras dialog. The zero
// area then spreads: Vas becomes 0 and the other three dependent values become NaN on the next
// opening.
TEST(DriverDialog, LettersInSdStoreZeroAndLeaveUndefinedValues) {
  ModelSettings s = startupSettings();
  FieldTexts texts = openDriverDialog(s);
  texts[dc::kSd] = "abc";
  saveDriverDialog(texts, s);
  EXPECT_EQ(s.sd, 0.0f);
  const FieldTexts reopened = openDriverDialog(s);
  EXPECT_EQ(reopened.at(dc::kVas), "0.0000");
  for (const int control : {dc::kFs, dc::kQms, dc::kQes}) {
    // A substring search, because a NaN may be printed with a sign, as "-nan".
    EXPECT_NE(reopened.at(control).find("nan"), std::string::npos) << reopened.at(control);
  }
}

// ---- Signal dialog 115 -----------------------------------------------------------------

namespace sc = signal_control;

// ---- Driver extras: the voice coil --------------------------------------------------------

namespace xc = driver_extras_control;

// The extras as a text driver file with these lines reads them (an empty text: no line): the
// reference for the dialog. `texts` are in the order of kDriverExtrasFields.
DriverTextRead extrasAsTheTextFileReadsThem(const std::vector<std::string>& texts) {
  // The fixed lines supply the basic driver parameters, so that a refusal or a warning in the read
  // can only come from the extras appended below them.
  std::string text = "sd = 320\nre = 6\nmms = 30\ncms = 1\nrms = 1\nbl = 7\n";
  // `texts` is indexed without a check, so it must hold one entry for each element of
  // kDriverExtrasFields.
  for (std::size_t i = 0; i < kDriverExtrasFields.size(); ++i) {
    if (!texts[i].empty())
      text += std::string(kDriverExtrasFields[i].name) + " = " + texts[i] + "\n";
  }
  return readDriverText(text, startupSettings());
}

// The dialog's side of the same input. An empty text stays in the map as an empty field, whereas
// the text file gets no line for it; both are expected to read as 0.
FieldTexts extrasFields(const std::vector<std::string>& texts) {
  FieldTexts fields;
  for (std::size_t i = 0; i < kDriverExtrasFields.size(); ++i) {
    fields[kDriverExtrasFields[i].control] = texts[i];
  }
  return fields;
}

float fieldOf(const DriverTextRead& read, std::string_view name) {
  for (const auto& [field, value] : read.fields) {
    if (field == name) return value;
  }
  // NaN equals nothing, not even itself, so a name missing from the read fails the caller's
  // EXPECT_EQ instead of matching by chance. The case with empty texts thus also needs the read to
  // list the extras that were left out.
  return std::numeric_limits<float>::quiet_NaN();
}

// The dialog stores le, l2, r2, xmax and pe as the text driver file's lines read them, warns
// of what the file warns of (without its line number), and shows the values back in the
// file's units.
TEST(DriverExtrasDialog, StoresTheValuesAsTheTextDriverFileReadsThemAndShowsThemBack) {
  // `reopened` is separate from `texts` because a value comes back in its plain shortest form:
  // "1.25e-1" returns as "0.125", and " 0.333 " without its spaces.
  struct Case {
    std::vector<std::string> texts;  // le, l2, r2, xmax, pe
    std::vector<std::string> reopened;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {{"0.9", "0.6", "4", "6.5", "100"}, {"0.9", "0.6", "4", "6.5", "100"}, {}},
      {{"1.25e-1", " 0.333 ", "3.5", "12", "0.5"}, {"0.125", "0.333", "3.5", "12", "0.5"}, {}},
      {{"", "", "", "", ""}, {"0", "0", "0", "0", "0"}, {}},  // empty: 0, as left out
      // Taken though no real driver has them: the coil in uH, Xmax in metres.
      {{"900", "0.6", "4", "0.0065", "100"},
       {"900", "0.6", "4", "0.0065", "100"},
       {"le = 900 mH: did you mean uH? (real drivers have 0.01 to 50 mH)",
        "xmax = 0.0065 mm: did you mean m? (real drivers have 0.05 to 60 mm)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0] + "/" + c.texts[3]);
    ModelSettings s = startupSettings();
    const DriverExtrasSave saved = saveDriverExtrasDialog(extrasFields(c.texts), s);
    // The message is evaluated only when the assertion fails, that is when a refusal exists, so
    // the dereference never meets an empty optional.
    ASSERT_FALSE(saved.refusal) << *saved.refusal;
    EXPECT_EQ(saved.warnings, c.warnings);
    const DriverTextRead file = extrasAsTheTextFileReadsThem(c.texts);
    ASSERT_TRUE(file) << file.refusal;
    // Must stay an ASSERT: the loop below indexes file.warnings by the size of the expected list.
    ASSERT_EQ(file.warnings.size(), c.warnings.size());
    for (std::size_t w = 0; w < c.warnings.size(); ++w) {
      // The file puts its own prefix before the warning, so only the ending is compared; the ": "
      // makes sure that the whole dialog message follows the prefix.
      EXPECT_TRUE(file.warnings[w].ends_with(": " + c.warnings[w])) << file.warnings[w];
    }
    // Compares the stored floats exactly, which requires the dialog and the file reader to convert
    // units with the same rounding: "900" mH must give the same float in both.
    for (const DriverExtrasField& f : kDriverExtrasFields) {
      // In H, m and W, as the record keeps them.
      EXPECT_EQ(findSettingsField(f.name)->value(s), fieldOf(file, f.name)) << f.name;
    }
    expectTexts(openDriverExtrasDialog(s), extrasFields(c.reopened));
  }
  // Starts from stored values instead of typed ones, so an error made equally in both directions
  // of the conversion cannot cancel out: 0.0009 H must show as 0.9 and 0.0065 m as 6.5.
  ModelSettings s = startupSettings();
  s.le = 0.0009f;
  s.xmax = 0.0065f;
  EXPECT_EQ(openDriverExtrasDialog(s).at(xc::kLe), "0.9");    // mH, as the text file writes it
  EXPECT_EQ(openDriverExtrasDialog(s).at(xc::kXmax), "6.5");  // mm
}

// Values are accepted all together or not at all. In the second case le and l2 are fine and only
// r2 is negative, yet none of them may be stored; the last case has an le that would bring a
// warning, but the refusal of pe leaves the warnings empty.
TEST(DriverExtrasDialog, ARefusedValueIsSaidAsTheTextFileSaysItAndNothingIsStored) {
  struct Case {
    std::vector<std::string> texts;  // le, l2, r2, xmax, pe
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"-1", "0", "0", "0", "0"},
       "le = -1 mH: must be at least 0 (a negative inductance or resistance would feed the coil "
       "energy)"},
      {{"0.5", "0.5", "-2", "0", "0"},
       "r2 = -2 Ohm: must be at least 0 (a negative inductance or resistance would feed the coil "
       "energy)"},
      {{"0.5", "1,5", "0", "0", "0"}, "'1,5' is not a number"},
      {{"1e45", "0", "0", "0", "0"}, "le = 1e45 mH does not fit a 32-bit float"},
      {{"inf", "0", "0", "0", "0"}, "le = inf mH: must be a finite number"},
      {{"0.5", "0", "0", "-3", "0"},
       "xmax = -3 mm: must be at least 0 (0 when the datasheet gives none)"},
      {{"900", "0", "0", "0", "nan"}, "pe = nan W: must be a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // The starting values are non-zero and differ from what the cases would store, so even a
    // partial save would show in the checks at the end of the loop.
    ModelSettings s = startupSettings();
    s.le = 0.001f;
    s.l2 = 0.002f;
    s.r2 = 3.0f;
    s.xmax = 0.004f;
    const DriverExtrasSave saved = saveDriverExtrasDialog(extrasFields(c.texts), s);
    ASSERT_TRUE(saved.refusal.has_value());
    EXPECT_EQ(*saved.refusal, c.said);
    EXPECT_TRUE(saved.warnings.empty());  // nothing was taken to warn of
    // The text driver file says the same after its line number.
    const DriverTextRead file = extrasAsTheTextFileReadsThem(c.texts);
    // Searches for the message after a ": " because the file's refusal has a prefix that the
    // dialog's lacks.
    EXPECT_NE(file.refusal.find(": " + c.said), std::string::npos) << file.refusal;
    EXPECT_EQ(s.le, 0.001f);
    EXPECT_EQ(s.l2, 0.002f);
    EXPECT_EQ(s.r2, 3.0f);
    EXPECT_EQ(s.xmax, 0.004f);
  }
}

TEST(SignalDialog, OpensWithTheDefaults) {
  ModelSettings s = startupSettings();
  const SignalDialogFields f = openSignalDialog(s);
  EXPECT_EQ(f.texts.size(), 11u);
  expectTexts(f.texts, {{sc::kRmsVoltage, "2.81"},
                        {sc::kSourceResistance, "0.00"},
                        {sc::kEffectiveQts, "0.01"},
                        {sc::kSineFrequency, "400.00"},
                        {sc::kCentralFrequency, "400.00"},
                        {1063, "0.50"},
                        {1064, "0.50"},
                        {1065, "0.30"},
                        {1066, "0.30"},
                        {1067, "0.20"},
                        {1068, "0.20"}});
  EXPECT_TRUE(f.sineSelected);
  EXPECT_FALSE(f.packetSelected);
  // Opening computes the effective Qts and stores it, so merely looking at this dialog changes the
  // settings. The stored Qms 0.2221 and Qes 0.0100 combine to 0.0096, shown as 0.01.
  EXPECT_EQ(s.effectiveQts, computeEffectiveQts(s));
}

TEST(SignalDialog, SaveStoresEveryFieldAndEffectiveQtsFollowsOnReopen) {
  ModelSettings s = startupSettings();
  SignalDialogFields f = openSignalDialog(s);
  // Taken after the opening, which has itself just stored a fresh value; taken earlier, it could
  // not tell whether Save recomputed it.
  const float qtsBefore = s.effectiveQts;
  f.texts[sc::kSourceResistance] = "8";
  f.texts[sc::kRmsVoltage] = "5.5";
  f.texts[sc::kSineFrequency] = "123.456";
  f.texts[sc::kCentralFrequency] = "1e3";
  // The quarters are exact in binary, so the stored floats can be compared with i + 1.25 without a
  // tolerance.
  for (int i = 0; i < 6; ++i) f.texts[sc::kSideAmplitudes[i]] = std::to_string(i + 1) + ".25";
  f.texts[sc::kEffectiveQts] = "99";  // disabled: never read
  f.sineSelected = false;
  f.packetSelected = true;
  saveSignalDialog(f, s);

  EXPECT_EQ(s.sourceResistance, 8.0f);
  EXPECT_EQ(s.sourceRmsVoltage, 5.5f);
  EXPECT_EQ(s.sineFrequency, 123.456f);
  EXPECT_EQ(s.centralFrequency, 1000.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.sideAmplitudes[i], i + 1.25f);
  EXPECT_EQ(s.waveform, 1);
  EXPECT_EQ(s.effectiveQts, qtsBefore);  // not recomputed by Save

  const SignalDialogFields reopened = openSignalDialog(s);
  // The 8 Ohm source in series with the 10 Ohm coil raises Qes by 18/10 to 0.0180; with Qms 0.2221
  // that makes 0.0166, shown as 0.02. The typed "99" has left no trace.
  EXPECT_EQ(reopened.texts.at(sc::kEffectiveQts), "0.02");
  EXPECT_FALSE(reopened.sineSelected);
  EXPECT_TRUE(reopened.packetSelected);
}

// With neither button selected, Save has no choice to store and must leave the waveform alone;
// falling back to 0 or 1 would silently change a loaded value.
TEST(SignalDialog, WaveformOutsideZeroAndOneSelectsNeitherAndIsKept) {
  ModelSettings s = startupSettings();
  s.waveform = 7;
  const SignalDialogFields f = openSignalDialog(s);
  EXPECT_FALSE(f.sineSelected);
  EXPECT_FALSE(f.packetSelected);
  saveSignalDialog(f, s);
  EXPECT_EQ(s.waveform, 7);
}

// ---- Recording-window dialog 114 -------------------------------------------------------

namespace rc = recording_control;

// Distances are in metres and times are shown in milliseconds, as distance over sound speed: 1 /
// 340 s is 2.94 and 20 / 340 s is 58.82. After the save, 2 and 40 metres give 5.88 and 117.65.
TEST(RecordingWindowDialog, DefaultsAndSave) {
  ModelSettings s = startupSettings();
  FieldTexts f = openRecordingWindowDialog(s);
  EXPECT_EQ(f.size(), 4u);
  expectTexts(f, {{rc::kSwitchOnDistance, "1.00"},
                  {rc::kSwitchOnTime, "2.94"},
                  {rc::kSwitchOffDistance, "20.00"},
                  {rc::kSwitchOffTime, "58.82"}});
  f[rc::kSwitchOnDistance] = "2";
  f[rc::kSwitchOffDistance] = "40";
  f[rc::kSwitchOnTime] = "1";  // disabled: never read
  saveRecordingWindowDialog(f, s);
  EXPECT_EQ(s.switchOnDistance, 2.0f);
  EXPECT_EQ(s.switchOffDistance, 40.0f);
  expectTexts(openRecordingWindowDialog(s),
              {{rc::kSwitchOnTime, "5.88"}, {rc::kSwitchOffTime, "117.65"}});
}

TEST(RecordingWindowDialog, ShowsStoredTimesAndKeepsReversedDistances) {
  ModelSettings s = startupSettings();
  s.soundSpeed = 170.0f;  // as after a grid-size change: times stay until this dialog saves
  FieldTexts f = openRecordingWindowDialog(s);
  // Recomputing at 170 m/s would show 5.88; 2.94 proves that the text comes from the stored time.
  EXPECT_EQ(f.at(rc::kSwitchOnTime), "2.94");
  f[rc::kSwitchOnDistance] = "5";
  f[rc::kSwitchOffDistance] = "1";
  saveRecordingWindowDialog(f, s);
  // A switch-off before the switch-on is neither swapped nor refused here, and both times follow
  // their own distance at the current sound speed.
  EXPECT_EQ(s.switchOnDistance, 5.0f);
  EXPECT_EQ(s.switchOffDistance, 1.0f);
  EXPECT_EQ(s.switchOnTime, static_cast<float>(5.0 / 170.0));
  EXPECT_EQ(s.switchOffTime, static_cast<float>(1.0 / 170.0));
}

// ---- Grid-size dialog 113 --------------------------------------------------------------

namespace gc = grid_control;

TEST(GridSizeDialog, OpensWithTheDefaults) {
  const ModelSettings s = startupSettings();
  const GridSizeDialogFields f = openGridSizeDialog(s);
  EXPECT_EQ(f.texts.size(), 2u);
  expectTexts(f.texts, {{gc::kCellSize, "0.010"}, {gc::kSoundSpeed, "340.00"}});
  EXPECT_TRUE(f.rescaleTicked);
}

// One acceptance of the dialog: the starting cell size and the inputs, then the expected cell
// counts and stored size. The counts start from the defaults, 100 radial and 79 axial.
struct GridCase {
  float startCellSize;
  const char* cellSizeText;  // nullptr: accept the text as the dialog shows it
  bool ticked;
  int radial;
  int axial;
  float storedCellSize;
};

TEST(GridSizeDialog, AcceptRescalesTheCellCounts) {
  // The counts scale by old size over new size, the radial one to a multiple of 4 and the axial
  // one to a whole number: 0.01 to 0.03 gives 33.3 and 26.3, so 32 and 26. In the 0.0125 case the
  // factor uses the rounded text, 0.0125 / 0.013: 96.15 becomes 96 and 75.96 becomes 76.
  const std::vector<GridCase> cases = {
      {0.01f, "0.02", true, 52, 40, 0.02f},  // 50 rounds up to a multiple of 4
      {0.01f, "0.005", true, 200, 158, 0.005f}, {0.01f, "0.03", true, 32, 26, 0.03f},
      {0.01f, nullptr, true, 100, 79, 0.01f},    // unchanged, warning still shown
      {0.0125f, nullptr, true, 96, 76, 0.013f},  // shown and stored as 0.013
      {0.01f, "0.02", false, 100, 79, 0.02f},    // box clear: counts untouched
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.cellSizeText ? c.cellSizeText : "as shown");
    ModelSettings s = startupSettings();
    s.cellSize = c.startCellSize;
    s.rescaleOnGridChange = 1;
    GridSizeDialogFields f = openGridSizeDialog(s);
    if (c.cellSizeText) f.texts[gc::kCellSize] = c.cellSizeText;
    f.texts[gc::kSoundSpeed] = "343";
    f.rescaleTicked = c.ticked;
    const float switchOnBefore = s.switchOnTime;
    std::vector<Refusal> shown;
    // The callback looks at the settings in the middle of the save, which pins the order of its
    // steps: the rescale needs the old cell size, so the new one may be stored only afterwards.
    saveGridSizeDialog(f, s, [&](const Refusal& r) {
      // The box comes after the rescale and before the new cell size is stored.
      EXPECT_EQ(s.radialCells, c.radial);
      EXPECT_EQ(s.cellSize, c.startCellSize);
      shown.push_back(r);
    });
    EXPECT_EQ(s.radialCells, c.radial);
    EXPECT_EQ(s.axialCells, c.axial);
    EXPECT_EQ(s.cellSize, c.storedCellSize);
    EXPECT_EQ(s.soundSpeed, 343.0f);
    EXPECT_EQ(s.rescaleOnGridChange, c.ticked ? 1 : 0);
    // The warning depends on the tick alone, not on whether the size or the counts changed.
    EXPECT_EQ(shown.size(), c.ticked ? 1u : 0u);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].caption, "Warning ");
      EXPECT_EQ(shown[0].text, kRescaleWarning.text);
    }
    // Deriving the time step again on a copy must change nothing; it would if Save had derived the
    // step before storing the new cell size and sound speed.
    ModelSettings expected = s;
    deriveTimeStep(expected);
    EXPECT_EQ(s.timeStepMs, expected.timeStepMs);
    EXPECT_EQ(s.courantSquared, expected.courantSquared);
    // The sound speed is now 343, but the recording times stay as they were until the
    // recording-window dialog saves.
    EXPECT_EQ(s.switchOnTime, switchOnBefore);
  }
}

// Rounding on the way out is not undone on the way back: 100 becomes 50 and then 52, which doubles
// to 104; 79 becomes 39.5 and then 40, which doubles to 80.
TEST(GridSizeDialog, DoublingAndHalvingNeedNotReturnTheStart) {
  ModelSettings s = startupSettings();
  for (const char* size : {"0.02", "0.01"}) {
    GridSizeDialogFields f = openGridSizeDialog(s);
    f.texts[gc::kCellSize] = size;
    // The box is ticked by default, so the warning is due here too; a null callback has to be
    // accepted and just drops it.
    saveGridSizeDialog(f, s, nullptr);
  }
  EXPECT_EQ(s.radialCells, 104);
  EXPECT_EQ(s.axialCells, 80);
}

TEST(GridSizeDialog, RadialCountRoundsToAMultipleOf4) {
  struct Case {
    int radial;
    int expected;
  };
  for (const Case c :
       {Case{100, 100}, Case{101, 100}, Case{102, 104}, Case{103, 104}, Case{0, 0}, Case{-7, -4}}) {
    // Equal cell sizes make the factor 1 and leave only the rounding. Halves go up (102 / 4 = 25.5
    // gives 26, so 104), but -7 gives -4 and not the nearer -8, as when half a step is added and
    // the result is cut towards zero.
    EXPECT_EQ(rescaleCellCounts({c.radial, 7}, 0.01f, 0.01f).radial, c.expected) << c.radial;
    EXPECT_EQ(rescaleCellCounts({c.radial, 7}, 0.01f, 0.01f).axial, 7);
  }
}

// A zero cell size makes the factor infinite; the counts become absurd but defined, and the
// run refuses them.
TEST(GridSizeDialog, ZeroCellSizeGivesDefinedCounts) {
  const CellCounts huge = rescaleCellCounts({100, 79}, 0.01f, 0.0f);
  // The radial count cannot be the int32 maximum, 2147483647, as that is no multiple of 4; hence
  // the looser checks here and the exact one for the axial count.
  EXPECT_EQ(huge.radial % 4, 0);
  EXPECT_GT(huge.radial, 1'000'000'000);
  EXPECT_EQ(huge.axial, std::numeric_limits<std::int32_t>::max());
  // Zero times infinity is NaN, and converting a NaN to an integer is undefined in C++, so it has
  // to be turned into 0 before the conversion.
  const CellCounts none = rescaleCellCounts({0, 0}, 0.01f, 0.0f);  // 0 times infinity
  EXPECT_EQ(none.radial, 0);
  EXPECT_EQ(none.axial, 0);
  // The opposite extreme: a starting size of 0 makes the factor 0, and both counts collapse to 0.
  const CellCounts fromZero = rescaleCellCounts({100, 79}, 0.0f, 0.01f);
  EXPECT_EQ(fromZero.radial, 0);
  EXPECT_EQ(fromZero.axial, 0);
}

}  // namespace
}  // namespace zozava
