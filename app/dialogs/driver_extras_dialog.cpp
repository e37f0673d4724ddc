// The driver extras dialog's window: one row per value, its name, its field and its unit.
#include "dialogs/driver_extras_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "platform/message_box.h"
#include "settings/driver_dialogs.h"
#include "settings/driver_file.h"
#include "settings/driver_plausibility.h"

namespace zozava::app {
namespace {
namespace ctl = driver_extras_control;
// Builds the extras window from the kDriverExtrasFields table, so the table's order is the order
// of the rows. The opening texts come from openDriverExtrasDialog once the fields exist. OK hands
// the texts to saveDriverExtrasDialog, and its result decides between staying open and closing.
// The settings are held by reference and must outlive the dialog, which lives on the stack of
// runDriverExtrasDialog while exec() runs.
constexpr const char* kCaption = "Driver extras";
// Beside each field, what it is; the unit comes from the text driver file's table.
constexpr std::array<const char*, kDriverExtrasFields.size()> kLabels{
    "Le, the coil's inductance", "L2, the eddy-current inductance",
    "R2, the eddy-current resistance", "Xmax, the linear excursion one way",
    "Pe, the power handling"};
constexpr const char* kNote =
    "The built-in sweep's coil is a plain resistor: Le, L2 and R2 are for \"Accurate "
    "sweep\u2026\". Xmax and Pe are the datasheet's, for the design studies.";
}  // namespace

DriverExtrasDialog::DriverExtrasDialog(QWidget* owner, ModelSettings& s)
    : QDialog(owner), settings_(s) {
  setUpDialog(*this, QString::fromLatin1(kCaption), kDriverDialogFontFamily,
              kDriverDialogFontPoints);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < kDriverExtrasFields.size(); ++i) {
    // Table and labels are paired by index alone, so a reordered or inserted field needs the same
    // change in kLabels.
    const DriverExtrasField& f = kDriverExtrasFields[i];
    const int row = static_cast<int>(i);
    grid->addWidget(new QLabel(QString::fromLatin1(kLabels[i]), this), row, 0);
    grid->addWidget(fields_.add(f.control, this), row, 1);
    // A string_view need not end in a null character, so its length is passed along with its data.
    const std::string_view unit = driverTextUnit(f.name);
    grid->addWidget(
        new QLabel(QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())), this), row,
        2);
  }
  auto* note = new QLabel(QString::fromUtf8(kNote), this);

  const ButtonRow buttons =
      makeButtonRow(*this, ctl::kOk, QStringLiteral("OK"), ctl::kCancel, [this] { save(); });

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(grid);
  layout->addWidget(note);
  layout->addLayout(buttons.layout);

  fields_.show(openDriverExtrasDialog(settings_));
}

void DriverExtrasDialog::save() {
  const DriverExtrasSave saved = saveDriverExtrasDialog(fields_.texts(), settings_);
  // Returning before accept() keeps the window and the typed texts, so the user can correct the
  // value and press OK again.
  if (saved.refusal) {
    platform::showMessageBox(this, *saved.refusal, std::string(kCaption));
    return;
  }
  // Taken, as a text file's lines are; an unlikely value is said once.
  if (!saved.warnings.empty()) {
    std::string text;
    // The line break goes before every warning but the first: "a" and "b" become "a\nb", with no
    // blank line at either end.
    for (const std::string& w : saved.warnings) text += (text.empty() ? "" : "\n") + w;
    platform::showMessageBox(this, text, std::string(kImplausibleValueCaption));
  }
  accept();
}

void runDriverExtrasDialog(QWidget* owner, ModelSettings& s) {
  DriverExtrasDialog dialog(owner, s);
  dialog.exec();
}

}  // namespace zozava::app
