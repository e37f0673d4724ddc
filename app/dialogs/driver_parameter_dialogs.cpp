// The two driver dialogs' windows: labels and fields in the order the user reads them,
// buttons at the bottom, and each button handing the field texts to the dialog logic.
#include "dialogs/driver_parameter_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "settings/driver_dialogs.h"

namespace zozava::app {
namespace {

namespace ctl = driver_control;

// Builds two modal windows from tables that pair a control id with a label. addRows turns a table
// into grid rows and registers the fields in the dialog's FieldSet, through which texts are shown
// and read back by control id. Both dialogs edit the same ModelSettings by reference: the
// constructor fills the fields from it, and Save or OK passes the texts to the settings logic and
// closes. The Calculate button runs the second dialog on those settings, then reloads the first.
struct FieldRow {
  int control;
  const char* label;
};

constexpr FieldRow kPhysicalRows[] = {
    {ctl::kMms, "Effective Diafragm Mass, Mms [kg]"},
    {ctl::kCms, "Suspension Compliance, Cms [mm/N]"},
    {ctl::kRms, "Suspension Mechanical Resistance, Rms  [Ns/m]"},
    {ctl::kBl, "Force Factor, BL [N*T] "},
    {ctl::kSd, "Effective piston area, Sd [sq.cm]"},
    {ctl::kRe, "Coil resistance [Ohm]"},
};
// These rows are added disabled, as results for the user to read and not to type.
constexpr FieldRow kDependentRows[] = {
    {ctl::kFs, "Free air resonance, Fs [Hz]"},
    {ctl::kQms, "Mechanical Q-factor,Qms"},
    {ctl::kQes, "Electrical Q-factor, Qes"},
    {ctl::kVas, "Equivalent volume, Vas [ltr]"},
};
// Sd and Re carry the same control ids as in kPhysicalRows. That does not clash, because the two
// dialogs have a FieldSet of their own.
constexpr FieldRow kSmallSignalRows[] = {
    {ctl::kSd, "Effective piston area, Sd [sq.cm]"}, {ctl::kRe, "Coil resistance [Ohm]"},
    {ctl::kFs, "Free air resonance, Fs [Hz]"},       {ctl::kQms, "Mechanical Q-factor,Qms"},
    {ctl::kQes, "Electrical Q-factor, Qes"},         {ctl::kVas, "Equivalent volume, Vas [ltr]"},
};

// N is deduced from the table, so a row can be added to a table without touching a count.
template <std::size_t N>
void addRows(QGridLayout* grid, QWidget* parent, FieldSet& fields, const FieldRow (&rows)[N],
             bool enabled) {
  for (const FieldRow& row : rows) {
    const int line = grid->rowCount();
    grid->addWidget(new QLabel(QString::fromLatin1(row.label), parent), line, 0);
    grid->addWidget(fields.add(row.control, parent, enabled), line, 1);
  }
}

}  // namespace

// The owner is kept apart from the QDialog parent link because calculate() needs it again as the
// owner of the second dialog.
DriverParametersDialog::DriverParametersDialog(QWidget* owner, ModelSettings& s)
    : QDialog(owner), owner_(owner), settings_(s), runCalculate_(runCalculateDialog) {
  setUpDialog(*this, QStringLiteral("Driver Parameters"), kDriverDialogFontFamily,
              kDriverDialogFontPoints);
  auto* grid = new QGridLayout;
  addRows(grid, this, fields_, kPhysicalRows, true);
  auto* calculateButton = makeButton(ctl::kCalculate, QStringLiteral("Calculate"), this, false);
  grid->addWidget(calculateButton, grid->rowCount(), 1);
  grid->addWidget(new QLabel(QStringLiteral("Dependent Parameters:"), this), grid->rowCount(), 0);
  addRows(grid, this, fields_, kDependentRows, false);

  const ButtonRow buttons =
      makeButtonRow(*this, ctl::kSave, QStringLiteral("Save"), ctl::kCancel, [this] { save(); });
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(grid);
  layout->addLayout(buttons.layout);

  connect(calculateButton, &QPushButton::clicked, this, [this] { calculate(); });

  fields_.show(openDriverDialog(settings_));
}

// There is no refusal path here: the dialog closes after the save whatever the texts held.
void DriverParametersDialog::save() {
  saveDriverDialog(fields_.texts(), settings_);
  accept();
}

void DriverParametersDialog::calculate() {
  // Dialog 124 belongs to the main window, not to this dialog; whatever closed it, this
  // dialog shows the settings as they now stand, dropping edits not yet saved.
  if (runCalculate_) runCalculate_(owner_, settings_);
  fields_.show(refillDriverDialog(settings_));
}

CalculateDialog::CalculateDialog(QWidget* owner, ModelSettings& s) : QDialog(owner), settings_(s) {
  setUpDialog(*this, QStringLiteral("Calculate"), kDriverDialogFontFamily, kDriverDialogFontPoints);
  auto* grid = new QGridLayout;
  addRows(grid, this, fields_, kSmallSignalRows, true);

  const ButtonRow buttons =
      makeButtonRow(*this, ctl::kSave, QStringLiteral("OK"), ctl::kCancel, [this] { ok(); });
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(new QLabel(QStringLiteral("Enter parameters:"), this));
  layout->addLayout(grid);
  layout->addLayout(buttons.layout);

  fields_.show(openCalculateDialog(settings_));
}

// The results go straight into the shared settings, which is how the parameters dialog picks them
// up when it refills after this one closes.
void CalculateDialog::ok() {
  calculateFromSmallSignal(fields_.texts(), settings_);
  accept();
}

void runDriverParametersDialog(QWidget* owner, ModelSettings& s) {
  DriverParametersDialog dialog(owner, s);
  dialog.exec();
}

void runCalculateDialog(QWidget* owner, ModelSettings& s) {
  CalculateDialog dialog(owner, s);
  dialog.exec();
}

}  // namespace zozava::app
