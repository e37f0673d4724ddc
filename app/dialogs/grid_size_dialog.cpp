// The grid-size dialog's window.
#include "dialogs/grid_size_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "platform/message_box.h"
#include "settings/signal_dialogs.h"

namespace zozava::app {
namespace {
namespace ctl = grid_control;

// Shows two number fields, a fixed warning and a rescale box, and writes them back on accept. The
// field texts and the tick travel together in a GridSizeDialogFields, filled by openGridSizeDialog
// and read by saveGridSizeDialog. The save reports a warning through a callback, so the message
// box appears while the save is still running and this dialog is still open.
constexpr const char* kWarning =
    "Warning: reducing grid size twice increases  computation 16 times, and necessary memory "
    "resources 8 times. If You see that hard disk is used permanently and program is slow "
    "there is not enough memory. ";
// The line break in this text matters to the layout: the label's longer line, plus the tick box,
// sets the width at which the warning above it wraps.
constexpr const char* kRescaleLabel =
    "Recalculate automatically all \n dimensions in pixels keeping constant physical dimensions";
}  // namespace

GridSizeDialog::GridSizeDialog(QWidget* owner, ModelSettings& s)
    : QDialog(owner), owner_(owner), settings_(s) {
  setUpDialog(*this, QStringLiteral("Grid Size"), kDriverDialogFontFamily, kDriverDialogFontPoints);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Spatial grid size (m)"), this), 0, 0);
  grid->addWidget(fields_.add(ctl::kCellSize, this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Sonic velocity [m/s]"), this), 1, 0);
  grid->addWidget(fields_.add(ctl::kSoundSpeed, this), 1, 1);

  auto* warning = new QLabel(QString::fromLatin1(kWarning), this);
  warning->setWordWrap(true);

  rescale_ = new QCheckBox(this);
  rescale_->setObjectName(controlName(ctl::kRescale));
  auto* rescaleLabel = new QLabel(QString::fromLatin1(kRescaleLabel), this);
  auto* rescaleRow = new QHBoxLayout;
  rescaleRow->addWidget(rescale_);
  // The stretch of 1 gives spare width to the label, which keeps the text next to its tick box.
  rescaleRow->addWidget(rescaleLabel, 1);

  const ButtonRow buttons = makeButtonRow(*this, ctl::kAccept, QStringLiteral("Accept changes"),
                                          ctl::kCancel, [this] { acceptChanges(); });

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(grid);
  layout->addWidget(warning);
  layout->addLayout(rescaleRow);
  layout->addLayout(buttons.layout);
  // The text is wrapped at a width of its own; without a width the label would ask for one line.
  warning->setFixedWidth(rescaleLabel->sizeHint().width() + rescale_->sizeHint().width());

  const GridSizeDialogFields opened = openGridSizeDialog(settings_);
  // The tick box is not part of the FieldSet, so it has to be set here and read in acceptChanges()
  // separately.
  fields_.show(opened.texts);
  rescale_->setChecked(opened.rescaleTicked);
}

void GridSizeDialog::acceptChanges() {
  GridSizeDialogFields f;
  f.texts = fields_.texts();
  f.rescaleTicked = rescale_->isChecked();
  // The callback receives a warning and returns nothing, so the user's answer cannot stop the
  // save, and accept() follows either way. The box is owned by the main window and not by this
  // dialog.
  saveGridSizeDialog(f, settings_, [this](const Refusal& warning) {
    platform::showMessageBox(owner_, warning.text, warning.caption);
  });
  accept();
}

void runGridSizeDialog(QWidget* owner, ModelSettings& s) {
  GridSizeDialog dialog(owner, s);
  dialog.exec();
}

}  // namespace zozava::app
