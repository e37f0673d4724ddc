// Dialog 114 "Mice Recording": the switch-on and switch-off distances of the recording window
// and the times derived from them, as a window over settings/signal_dialogs.h.
#pragma once

#include <QDialog>

#include "dialogs/dialog_parts.h"
#include "settings/model_settings.h"

namespace zozava::app {

class RecordingWindowDialog : public QDialog {
 public:
  // Opening: fills both distances and both times as stored.
  RecordingWindowDialog(QWidget* owner, ModelSettings& s);

 private:
  void save();

  ModelSettings& settings_;
  FieldSet fields_;
};

}  // namespace zozava::app
