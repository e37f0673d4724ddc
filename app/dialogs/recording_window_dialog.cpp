// The recording-window dialog's window: two rows, each a distance and the time it gives.
#include "dialogs/recording_window_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "settings/signal_dialogs.h"

namespace zozava::app {
namespace {
namespace ctl = recording_control;
}

// Lays out two rows from a small local table, each with an editable distance and a disabled time
// field. Both kinds of field are in the same FieldSet, so one show() fills all four from the
// settings and texts() returns them by control id. Save hands those texts to
// saveRecordingWindowDialog and closes without a refusal path.
RecordingWindowDialog::RecordingWindowDialog(QWidget* owner, ModelSettings& s)
    : QDialog(owner), settings_(s) {
  setUpDialog(*this, QStringLiteral("Mice Recording"), kDriverDialogFontFamily,
              kDriverDialogFontPoints);
  struct Row {
    const char* before;
    int distance;
    int time;
  };
  const Row rows[] = {{"Switch on time = distance", ctl::kSwitchOnDistance, ctl::kSwitchOnTime},
                      {"Switch off time = distance", ctl::kSwitchOffDistance, ctl::kSwitchOffTime}};
  auto* grid = new QGridLayout;
  // The bound is written out, so it has to grow with the rows table.
  for (int i = 0; i < 2; ++i) {
    grid->addWidget(new QLabel(QString::fromLatin1(rows[i].before), this), i, 0);
    grid->addWidget(fields_.add(rows[i].distance, this), i, 1);
    grid->addWidget(new QLabel(QStringLiteral("(m)/ sound velocity = "), this), i, 2);
    // The false disables the field: the time is there to be read. Nothing in this constructor
    // links it to the distance beside it, so typing a distance does not update it here.
    grid->addWidget(fields_.add(rows[i].time, this, false), i, 3);
    grid->addWidget(new QLabel(QStringLiteral("millisec"), this), i, 4);
  }

  const ButtonRow buttons =
      makeButtonRow(*this, ctl::kSave, QStringLiteral("Save"), ctl::kCancel, [this] { save(); });

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(grid);
  layout->addLayout(buttons.layout);

  fields_.show(openRecordingWindowDialog(settings_));
}

void RecordingWindowDialog::save() {
  saveRecordingWindowDialog(fields_.texts(), settings_);
  accept();
}

void runRecordingWindowDialog(QWidget* owner, ModelSettings& s) {
  RecordingWindowDialog dialog(owner, s);
  dialog.exec();
}

}  // namespace zozava::app
