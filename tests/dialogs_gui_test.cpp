// The driver, Calculate, signal, recording-window and grid-size dialogs as windows, on the
// offscreen platform: captions, control numbers, shown texts, disabled fields, the buttons'
// round trips, and Escape, the close box and Cancel leaving the settings as they were.
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>
#include <functional>
#include <memory>

#include "dialog_gui_support.h"
#include "dialogs/driver_parameter_dialogs.h"
#include "dialogs/grid_size_dialog.h"
#include "dialogs/recording_window_dialog.h"
#include "dialogs/signal_dialog.h"
#include "settings/driver_dialogs.h"
#include "settings/signal_dialogs.h"

namespace zozava::app::test {
namespace {

using DialogFactory = std::function<std::unique_ptr<QDialog>(QWidget*, ModelSettings&)>;

// Turns a dialog type into a value the case table can hold, so that one test body can build all
// five dialogs. The std::function's return type converts the std::unique_ptr<Dialog> to
// std::unique_ptr<QDialog>, and the virtual destructor of QDialog lets it be deleted through that
// base.
template <class Dialog>
DialogFactory factory() {
  // Passes the settings on by reference, so the record must outlive the dialog. The callers
  // declare the record first and the dialog after it, which gives the right order of destruction.
  return [](QWidget* owner, ModelSettings& s) { return std::make_unique<Dialog>(owner, s); };
}

// One row of the table that both DialogWindows tests walk. Control numbers are looked up inside
// one dialog, so a number may mean different things in two rows: 1025 is a disabled field of the
// driver parameters and an enabled one of Calculate.
struct DialogCase {
  const char* name;
  DialogFactory make;
  const char* caption;
  // Together with disabledFields this has to name every line edit of the dialog, because the test
  // compares the sum of the two sizes with the number of line edits it finds.
  std::vector<int> enabledFields;
  std::vector<int> disabledFields;
  std::vector<int> buttons;  // the first is the default button
  // Texts that must be present; a label that is not listed here does not fail the test.
  std::vector<const char*> labels;
};

// Builds the table afresh on each call. A new dialog added here is covered by both the layout test
// and the exit test. Every row must list button 2, because both tests use it without looking at
// the row. The label texts are exact, with their doubled, leading and trailing blanks and line
// breaks.
std::vector<DialogCase> dialogCases() {
  return {
      {"driver parameters",
       factory<DriverParametersDialog>(),
       "Driver Parameters",
       {1073, 1074, 1076, 1077, 1078, 1079},
       {1025, 1080, 1026, 1027},
       {1060, 2, 1133},
       {"Effective Diafragm Mass, Mms [kg]", "Suspension Compliance, Cms [mm/N]",
        "Suspension Mechanical Resistance, Rms  [Ns/m]", "Force Factor, BL [N*T] ",
        "Effective piston area, Sd [sq.cm]", "Coil resistance [Ohm]",
        "Dependent Parameters:", "Free air resonance, Fs [Hz]", "Mechanical Q-factor,Qms",
        "Electrical Q-factor, Qes", "Equivalent volume, Vas [ltr]"}},
      {"calculate",
       factory<CalculateDialog>(),
       "Calculate",
       {1078, 1079, 1025, 1080, 1026, 1027},
       {},
       {1060, 2},
       {"Enter parameters:", "Effective piston area, Sd [sq.cm]", "Coil resistance [Ohm]",
        "Free air resonance, Fs [Hz]", "Mechanical Q-factor,Qms", "Electrical Q-factor, Qes",
        "Equivalent volume, Vas [ltr]"}},
      {"signal",
       factory<SignalDialog>(),
       "Signal ",
       {1081, 1082, 1056, 1024, 1063, 1064, 1065, 1066, 1067, 1068},
       {1083},
       {1046, 2},
       {"RMS voltage [V]", "Rg [Ohm]", "Effective Qts with given Rg", "Frequency", "Hz",
        "Central frequency Fo=", "Hz, amplitude = 0.7", "Side frequencies:",
        " Frequency (Fo+0.2 Fo), amplitude =", " Frequency (Fo -0.2 Fo), amplitude =",
        " Frequency (Fo+0.3 Fo), amplitude =", " Frequency (Fo -0.3 Fo), amplitude =",
        " Frequency (Fo+0.4 Fo), amplitude =", " Frequency (Fo -0.4 Fo), amplitude ="}},
      {"recording window",
       factory<RecordingWindowDialog>(),
       "Mice Recording",
       {1054, 1055},
       {1059, 1024},
       {1046, 2},
       {"Switch on time = distance", "Switch off time = distance",
        "(m)/ sound velocity = ", "millisec"}},
      {"grid size",
       factory<GridSizeDialog>(),
       "Grid Size",
       {1053, 1051},
       {},
       {1060, 2},
       {"Spatial grid size (m)", "Sonic velocity [m/s]",
        "Recalculate automatically all \n dimensions in pixels keeping constant physical "
        "dimensions"}},
  };
}

// Searches the dialog's labels at any depth of nesting and compares whole texts, so "Hz" is not
// satisfied by "Hz, amplitude = 0.7".
bool hasLabel(QWidget& dialog, const char* text) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == QString::fromLatin1(text)) return true;
  }
  return false;
}

TEST(DialogWindows, CaptionsControlsAndLabels) {
  QWidget owner;
  for (const DialogCase& c : dialogCases()) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each row keep one dialog's writes out of the next. The dialog below is
    // also a child of owner; since the unique_ptr deletes it at the end of the pass, it leaves its
    // parent's child list before owner is destroyed and is not deleted twice.
    ModelSettings s = startupSettings();
    const auto dialog = c.make(&owner, s);
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    for (const int n : c.enabledFields) {
      // A fatal check, because the next line dereferences the pointer. The same holds for the
      // disabled fields and the buttons below.
      ASSERT_NE(field(*dialog, n), nullptr) << n;
      EXPECT_TRUE(field(*dialog, n)->isEnabled()) << n;
    }
    for (const int n : c.disabledFields) {
      ASSERT_NE(field(*dialog, n), nullptr) << n;
      EXPECT_FALSE(field(*dialog, n)->isEnabled()) << n;
    }
    // Catches a field that the dialog has and the table lacks, which the two loops above cannot
    // see. For the driver parameters the sum is 6 + 4 = 10.
    EXPECT_EQ(dialog->findChildren<QLineEdit*>().size(),
              static_cast<qsizetype>(c.enabledFields.size() + c.disabledFields.size()));
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
      QPushButton* button = control<QPushButton>(*dialog, c.buttons[i]);
      ASSERT_NE(button, nullptr) << c.buttons[i];
      // Exactly the first listed button may be the default: in {1060, 2, 1133} that is 1060, while
      // Cancel and 1133 must report false. The default button is the one Enter presses.
      EXPECT_EQ(button->isDefault(), i == 0) << c.buttons[i];
    }
    // The pointer is not checked again, since 2 is among the buttons of every row and the loop
    // above has already asserted each of them.
    EXPECT_EQ(control<QPushButton>(*dialog, 2)->text(), QStringLiteral("Cancel"));
    for (const char* label : c.labels) EXPECT_TRUE(hasLabel(*dialog, label)) << label;
    // Fonts differ between machines, so the expectation follows what is installed. With the family
    // present, the dialog must use it at the fixed point size; without it, the dialog must keep
    // the application's font and not set a name that Qt would replace by some substitute.
    if (QFontDatabase::hasFamily(QString::fromLatin1(kDriverDialogFontFamily))) {
      EXPECT_EQ(dialog->font().family(), QString::fromLatin1(kDriverDialogFontFamily));
      EXPECT_EQ(dialog->font().pointSize(), kDriverDialogFontPoints);
    } else {
      EXPECT_EQ(dialog->font(), QApplication::font());
    }
  }
}

// Every way out other than the save button leaves every setting as the opening left it,
// whatever was typed or ticked meanwhile.
TEST(DialogWindows, EscapeCloseBoxAndCancelChangeNothing) {
  // Each way out acts on a dialog that is already shown. Cancel goes through the helper that
  // asserts button 2 exists.
  const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> exits = {
      {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", [](QDialog& d) { d.close(); }},
      {"Cancel", [](QDialog& d) { click(d, 2); }},
  };
  QWidget owner;
  // One recorder spans all 5 x 3 = 15 runs, and the check at the end of the test demands that none
  // of them raised a message box.
  MessageBoxRecorder recorder;
  for (const DialogCase& c : dialogCases()) {
    for (const auto& [exitName, leave] : exits) {
      SCOPED_TRACE(std::string(c.name) + ", " + exitName);
      ModelSettings s = startupSettings();
      const auto dialog = c.make(&owner, s);
      // Taken after the dialog is built, so that whatever the constructor itself stores does not
      // count as a change.
      const std::vector<unsigned char> opened = bytesOf(s);
      // setText also reaches disabled fields, so the run covers those too. "7" is a plain number,
      // so a dialog that stored its fields on the way out would not be held back by text it cannot
      // read.
      for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) edit->setText("7");
      for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) box->toggle();
      // In an exclusive group each call unchecks the button before it, so the last one found stays
      // checked.
      for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) radio->setChecked(true);
      // Without this the isVisible() check below would pass for a dialog that had never been on
      // screen.
      dialog->show();
      leave(*dialog);
      EXPECT_FALSE(dialog->isVisible());
      // Rejected is also the value a new QDialog starts with, so this line shows that the exit did
      // not accept; that the dialog closed is shown by the line above.
      EXPECT_EQ(dialog->result(), QDialog::Rejected);
      EXPECT_EQ(bytesOf(s), opened);
    }
  }
  EXPECT_TRUE(recorder.boxes.empty());
}

// ---- Driver parameters and Calculate ---------------------------------------------------

TEST(DriverParametersWindow, ShowsTheDefaultsAndSavesEdits) {
  ModelSettings s = startupSettings();
  DriverParametersDialog dialog(nullptr, s);
  // The fields show the stored SI values in the units of their labels: a compliance of 0.6 m/N
  // appears as 600.0000 mm/N and an area of 0.032 m^2 as 320.0000 sq.cm.
  EXPECT_EQ(text(dialog, 1073), "0.0500");
  EXPECT_EQ(text(dialog, 1074), "600.0000");
  EXPECT_EQ(text(dialog, 1078), "320.0000");
  // The resonance has two decimals when the dialog opens, but four once Calculate has refilled it.
  EXPECT_EQ(text(dialog, 1025), "0.92");
  EXPECT_EQ(text(dialog, 1027), "89491.0547");
  setText(dialog, 1073, "0.01");
  setText(dialog, 1074, "700");
  setText(dialog, 1027, "5");  // disabled fields are never read
  dialog.show();
  click(dialog, 1060);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(s.mms, 0.01f);
  // The comparison is exact, so the expected value is formed as the stored one is: multiplied in
  // double and rounded to float once. Writing 700 * 0.001f could differ in the last bit.
  EXPECT_EQ(s.cms, static_cast<float>(700 * 0.001));
  // Saving recomputes the dependent values from the new mass and compliance, and the 5 typed into
  // the Vas field has no part in it.
  EXPECT_EQ(s.vas, computeDependentParameters(s).vas);
}

// Calculate runs dialog 124 over the main window, then refills dialog 118 from the settings,
// dropping the edit made before it; Save then stores what is shown.
TEST(DriverParametersWindow, CalculateRoundTrip) {
  QWidget mainWindow;
  ModelSettings s = startupSettings();
  DriverParametersDialog dialog(&mainWindow, s);
  int runs = 0;
  // The runner stands in for opening Calculate, and is handed the owner and the same settings
  // record the dialog works on. The test can thus fill in and accept a CalculateDialog inside the
  // click on 1133, with no modal loop waiting for a user.
  dialog.setCalculateRunner([&](QWidget* owner, ModelSettings& settings) {
    ++runs;
    CalculateDialog calc(owner, settings);
    EXPECT_EQ(calc.parentWidget(), &mainWindow);
    EXPECT_EQ(text(calc, 1078), "320.0000");
    EXPECT_EQ(text(calc, 1025), formatField(s.fs, kFormat6_4));
    // These inputs lead to the numbers checked below. With w = 2 pi 40 = 251.3, Cms follows from
    // Vas and Sd as 0.6705 mm/N, Mms = 1 / (w^2 Cms) = 0.0236 kg, Rms = w Mms / 5 = 1.1869 and BL
    // = sqrt(w Mms 6 / 0.4) = 9.435.
    setText(calc, 1078, "320");
    setText(calc, 1079, "6");
    setText(calc, 1025, "40");
    setText(calc, 1080, "5");
    setText(calc, 1026, "0.4");
    setText(calc, 1027, "100");
    calc.show();
    click(calc, 1060);
    EXPECT_EQ(calc.result(), QDialog::Accepted);
  });
  // An edit that has not been saved; the refill has to replace it, so 1073 must show 0.0236
  // afterwards and not 9.
  setText(dialog, 1073, "9");
  dialog.show();
  click(dialog, 1133);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(dialog.isVisible());
  const std::vector<std::pair<int, const char*>> shown = {
      {1073, "0.0236"}, {1074, "0.6705"},  {1076, "1.1869"}, {1077, "9.4350"}, {1078, "320.0000"},
      {1079, "6.0000"}, {1025, "40.0000"}, {1080, "5.0000"}, {1026, "0.4000"}, {1027, "100.0000"}};
  for (const auto& [n, expected] : shown) EXPECT_EQ(text(dialog, n), expected) << n;
  click(dialog, 1060);
  // Save parses the shown text, so the rounding to four decimals enters the settings: the mass
  // Calculate worked out is nearer 0.02361, yet what remains is exactly 0.0236f.
  EXPECT_EQ(s.mms, 0.0236f);
  EXPECT_EQ(s.bl, 9.435f);
  EXPECT_EQ(s.re, 6.0f);
}

// Dialog 124's Cancel stores nothing, yet dialog 118 is refilled (Fs now with four decimals)
// and a later Cancel there does not undo what 124 stored before.
TEST(DriverParametersWindow, CalculateCancelStillRefills) {
  ModelSettings s = startupSettings();
  DriverParametersDialog dialog(nullptr, s);
  dialog.setCalculateRunner([](QWidget* owner, ModelSettings& settings) {
    CalculateDialog calc(owner, settings);
    setText(calc, 1079, "4");
    calc.show();
    QTest::keyClick(&calc, Qt::Key_Escape);
  });
  const std::vector<unsigned char> opened = bytesOf(s);
  // Three values compete for this field: 8 typed here, 4 typed into Calculate and then abandoned,
  // and the stored 10. Seeing 10.0000 afterwards proves that the refill reads the settings.
  setText(dialog, 1079, "8");
  click(dialog, 1133);
  EXPECT_EQ(text(dialog, 1079), "10.0000");
  EXPECT_EQ(text(dialog, 1025), formatField(s.fs, kFormat6_4));
  EXPECT_EQ(bytesOf(s), opened);

  // Replaces the first runner. This one accepts, so 4 goes into the shared record at once, before
  // the outer dialog is left.
  dialog.setCalculateRunner([](QWidget* owner, ModelSettings& settings) {
    CalculateDialog calc(owner, settings);
    setText(calc, 1079, "4");
    click(calc, 1060);
  });
  click(dialog, 1133);
  dialog.show();
  click(dialog, 2);
  EXPECT_EQ(s.re, 4.0f);
}

// ---- Signal ----------------------------------------------------------------------------

TEST(SignalWindow, DefaultsWaveformAndSave) {
  ModelSettings s = startupSettings();
  {
    // The inner scope destroys this dialog before the settings are examined, and the later one is
    // built from the stored values alone.
    SignalDialog dialog(nullptr, s);
    EXPECT_EQ(text(dialog, 1081), "2.81");
    EXPECT_EQ(text(dialog, 1082), "0.00");
    EXPECT_EQ(text(dialog, 1083), "0.01");
    EXPECT_EQ(text(dialog, 1056), "400.00");
    EXPECT_EQ(text(dialog, 1068), "0.20");
    // Here 1026 and 1027 are radio buttons, while the driver dialogs use the same numbers for line
    // edits; the widget type given to control() has to match.
    auto* sine = control<QRadioButton>(dialog, 1026);
    auto* packet = control<QRadioButton>(dialog, 1027);
    ASSERT_TRUE(sine && packet);
    EXPECT_TRUE(sine->isChecked());
    EXPECT_FALSE(packet->isChecked());
    EXPECT_EQ(sine->text(), QStringLiteral("Wave Form: Sine Wave"));
    EXPECT_EQ(packet->text(), QStringLiteral("Wave Form: Packet"));
    dialog.show();
    packet->click();  // one group across the two boxes
    EXPECT_FALSE(sine->isChecked());
    setText(dialog, 1082, "8");
    EXPECT_EQ(text(dialog, 1083), "0.01");  // not until saved and opened again
    setText(dialog, 1024, "250");
    click(dialog, 1046);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The packet button is stored as 1. The reopened dialog below checks the way back from that
  // number to the buttons.
  EXPECT_EQ(s.waveform, 1);
  EXPECT_EQ(s.sourceResistance, 8.0f);
  EXPECT_EQ(s.centralFrequency, 250.0f);
  SignalDialog reopened(nullptr, s);
  // The 8 Ohm source raises the electrical Q by (10 + 8) / 10 = 1.8, which takes the total Q from
  // about 0.0096 to about 0.0166; at two decimals that is the step from 0.01 to 0.02.
  EXPECT_EQ(text(reopened, 1083), "0.02");
  EXPECT_TRUE(control<QRadioButton>(reopened, 1027)->isChecked());
  EXPECT_FALSE(control<QRadioButton>(reopened, 1026)->isChecked());
}

// ---- Recording window ------------------------------------------------------------------

TEST(RecordingWindowWindow, SaveDerivesTheTimes) {
  ModelSettings s = startupSettings();
  {
    RecordingWindowDialog dialog(nullptr, s);
    // The times are distance over sound velocity in milliseconds. At 340 m/s, 1 m gives 2.94 and
    // 20 m gives 58.82; the doubled distances typed below give 5.88 and 117.65.
    EXPECT_EQ(text(dialog, 1054), "1.00");
    EXPECT_EQ(text(dialog, 1059), "2.94");
    EXPECT_EQ(text(dialog, 1055), "20.00");
    EXPECT_EQ(text(dialog, 1024), "58.82");
    setText(dialog, 1054, "2");
    setText(dialog, 1055, "40");
    dialog.show();
    // The key goes to the line edit and not to the dialog, so this also checks that Enter passes
    // from the field to the default button.
    QTest::keyClick(field(dialog, 1055), Qt::Key_Return);  // Enter presses Save
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  RecordingWindowDialog reopened(nullptr, s);
  EXPECT_EQ(text(reopened, 1059), "5.88");
  EXPECT_EQ(text(reopened, 1024), "117.65");
}

// ---- Grid size -------------------------------------------------------------------------

TEST(GridSizeWindow, AcceptRescalesAndWarnsOverTheOwner) {
  QWidget mainWindow;
  MessageBoxRecorder recorder;
  ModelSettings s = startupSettings();
  {
    GridSizeDialog dialog(&mainWindow, s);
    EXPECT_EQ(text(dialog, 1053), "0.010");
    EXPECT_EQ(text(dialog, 1051), "340.00");
    auto* box = control<QCheckBox>(dialog, 1224);
    // The tick box carries no text of its own; its wording is a separate label, checked through
    // the case table.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->text().isEmpty());
    setText(dialog, 1053, "0.02");
    dialog.show();
    click(dialog, 1060);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The box is ticked, so the larger cell size changes the cell counts as well: 52 cells of 0.02 m
  // still span about a metre.
  EXPECT_EQ(s.radialCells, 52);
  EXPECT_EQ(s.axialCells, 40);
  EXPECT_EQ(s.cellSize, 0.02f);
  // Fatal, because the lines below index the first record.
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, "Warning ");
  EXPECT_EQ(recorder.boxes[0].text, kRescaleWarning.text);
  EXPECT_TRUE(recorder.boxes[0].owned);

  // The second half goes back to 0.01 with the box cleared. The new cell size is then accepted
  // without touching the cell counts, so the physical dimensions shrink, and the cleared tick is
  // itself stored as 0.
  GridSizeDialog unticked(&mainWindow, s);
  control<QCheckBox>(unticked, 1224)->setChecked(false);
  setText(unticked, 1053, "0.01");
  click(unticked, 1060);
  EXPECT_EQ(s.radialCells, 52);
  EXPECT_EQ(s.rescaleOnGridChange, 0);
  // The recorder keeps its entries, so 1 means that no second warning was added.
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

}  // namespace
}  // namespace zozava::app::test
