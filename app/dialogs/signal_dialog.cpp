// The signal dialog's window. The two waveform radio buttons sit in different group boxes
// yet form one group, so a button group makes them exclusive across the boxes.
#include "dialogs/signal_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "settings/signal_dialogs.h"

namespace zozava::app {
namespace {

namespace ctl = signal_control;

// Builds three group boxes, for the amplifier, the sine wave and the packet, and edits the
// settings through them. The fields have different group boxes as parents but share one FieldSet,
// so a single show() and texts() cover them all. The radio buttons are outside that set and travel
// as two flags in SignalDialogFields. The constructor fills everything from openSignalDialog, and
// save() gathers the same structure for saveSignalDialog. These labels follow the order of
// ctl::kSideAmplitudes, since both are read with one index.
constexpr const char* kSideLabels[6] = {
    " Frequency (Fo+0.2 Fo), amplitude =", " Frequency (Fo -0.2 Fo), amplitude =",
    " Frequency (Fo+0.3 Fo), amplitude =", " Frequency (Fo -0.3 Fo), amplitude =",
    " Frequency (Fo+0.4 Fo), amplitude =", " Frequency (Fo -0.4 Fo), amplitude =",
};

QLabel* label(const char* text, QWidget* parent) {
  return new QLabel(QString::fromLatin1(text), parent);
}

}  // namespace

SignalDialog::SignalDialog(QWidget* owner, ModelSettings& s) : QDialog(owner), settings_(s) {
  setUpDialog(*this, QStringLiteral("Signal "), kDriverDialogFontFamily, kDriverDialogFontPoints);

  auto* amplifier = new QGroupBox(QStringLiteral("Source amplifier "), this);
  auto* amplifierGrid = new QGridLayout(amplifier);
  amplifierGrid->addWidget(label("RMS voltage [V]", amplifier), 0, 0);
  amplifierGrid->addWidget(fields_.add(ctl::kRmsVoltage, amplifier), 0, 1);
  amplifierGrid->addWidget(label("Rg [Ohm]", amplifier), 1, 0);
  amplifierGrid->addWidget(fields_.add(ctl::kSourceResistance, amplifier), 1, 1);
  amplifierGrid->addWidget(label("Effective Qts with given Rg", amplifier), 2, 0);
  // The false disables this field, as Qts is a result of the other values and not an input.
  amplifierGrid->addWidget(fields_.add(ctl::kEffectiveQts, amplifier, false), 2, 1);

  auto* sineBox = new QGroupBox(this);
  auto* sineGrid = new QGridLayout(sineBox);
  sine_ = new QRadioButton(QStringLiteral("Wave Form: Sine Wave"), sineBox);
  sine_->setObjectName(controlName(ctl::kSineRadio));
  // The radio button spans one row and all three columns, so its long text does not widen the
  // label column.
  sineGrid->addWidget(sine_, 0, 0, 1, 3);
  sineGrid->addWidget(label("Frequency", sineBox), 1, 0);
  sineGrid->addWidget(fields_.add(ctl::kSineFrequency, sineBox), 1, 1);
  sineGrid->addWidget(label("Hz", sineBox), 1, 2);

  auto* packetBox = new QGroupBox(this);
  auto* packetGrid = new QGridLayout(packetBox);
  packet_ = new QRadioButton(QStringLiteral("Wave Form: Packet"), packetBox);
  packet_->setObjectName(controlName(ctl::kPacketRadio));
  packetGrid->addWidget(packet_, 0, 0, 1, 3);
  packetGrid->addWidget(label("Central frequency Fo=", packetBox), 1, 0);
  packetGrid->addWidget(fields_.add(ctl::kCentralFrequency, packetBox), 1, 1);
  packetGrid->addWidget(label("Hz, amplitude = 0.7", packetBox), 1, 2);
  packetGrid->addWidget(label("Side frequencies:", packetBox), 2, 0, 1, 3);
  for (int i = 0; i < 6; ++i) {
    // Rows 0 to 2 hold the radio button, the central frequency and the heading, so the six side
    // frequencies take rows 3 to 8: i = 5 lands on row 8. Label and field must use the same i, or
    // an amplitude would be stored under the wrong frequency.
    packetGrid->addWidget(label(kSideLabels[i], packetBox), 3 + i, 0);
    packetGrid->addWidget(fields_.add(ctl::kSideAmplitudes[i], packetBox), 3 + i, 1);
  }

  auto* waveforms = new QButtonGroup(this);
  waveforms->setExclusive(true);
  waveforms->addButton(sine_);
  waveforms->addButton(packet_);

  const ButtonRow buttons =
      makeButtonRow(*this, ctl::kSave, QStringLiteral("Save"), ctl::kCancel, [this] { save(); });

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(amplifier);
  layout->addWidget(sineBox);
  layout->addWidget(packetBox);
  layout->addLayout(buttons.layout);

  const SignalDialogFields opened = openSignalDialog(settings_);
  fields_.show(opened.texts);
  // The buttons join their group before they are set, so the exclusive rule already holds here.
  // Checking one unchecks the other, and if both flags were true the packet, set last, would win.
  // With both false neither is checked, since a new radio button starts unchecked.
  sine_->setChecked(opened.sineSelected);
  packet_->setChecked(opened.packetSelected);
}

void SignalDialog::save() {
  SignalDialogFields f;
  f.texts = fields_.texts();
  // Both flags are passed on and not one derived from the other, so the state with neither button
  // checked reaches the save as it is.
  f.sineSelected = sine_->isChecked();
  f.packetSelected = packet_->isChecked();
  saveSignalDialog(f, settings_);
  accept();
}

// The dialog is a local object, so its widgets are gone on return and what remains of the edits is
// what save() put into the settings.
void runSignalDialog(QWidget* owner, ModelSettings& s) {
  SignalDialog dialog(owner, s);
  dialog.exec();
}

}  // namespace zozava::app
