// The driver extras dialog's window: one row per coil value, its name, its field and its unit.
#include "dialogs/driver_extras_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "platform/message_box.h"
#include "settings/driver_dialogs.h"
#include "settings/driver_file.h"

namespace zozava::app {
namespace {
namespace ctl = driver_extras_control;
constexpr const char* kCaption = "Driver extras";
// Beside each field, what it is; the unit comes from the text driver file's table.
constexpr std::array<const char*, 3> kLabels{"Le, the coil's inductance",
                                             "L2, the eddy-current inductance",
                                             "R2, the eddy-current resistance"};
constexpr const char* kNote =
    "The built-in sweep's coil is a plain resistor: these are for \"Accurate sweep\u2026\".";
}  // namespace

DriverExtrasDialog::DriverExtrasDialog(QWidget* owner, ModelSettings& s)
    : QDialog(owner), settings_(s) {
  setUpDialog(*this, QString::fromLatin1(kCaption), kDriverDialogFontFamily,
              kDriverDialogFontPoints);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < kDriverExtrasFields.size(); ++i) {
    const DriverExtrasField& f = kDriverExtrasFields[i];
    const int row = static_cast<int>(i);
    grid->addWidget(new QLabel(QString::fromLatin1(kLabels[i]), this), row, 0);
    grid->addWidget(fields_.add(f.control, this), row, 1);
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
  if (const std::optional<std::string> refused =
          saveDriverExtrasDialog(fields_.texts(), settings_)) {
    platform::showMessageBox(this, *refused, std::string(kCaption));
    return;
  }
  accept();
}

void runDriverExtrasDialog(QWidget* owner, ModelSettings& s) {
  DriverExtrasDialog dialog(owner, s);
  dialog.exec();
}

}  // namespace zozava::app
