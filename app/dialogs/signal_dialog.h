// Dialog 115 "Signal ": the amplifier, the single-run frequency, the waveform choice and the
// packet's frequencies, as a window over settings/signal_dialogs.h. Run by dialogs.cpp.
#pragma once

#include <QDialog>

#include "dialogs/dialog_parts.h"
#include "settings/model_settings.h"

class QRadioButton;

namespace zozava::app {

class SignalDialog : public QDialog {
 public:
  // Opening: computes and stores the effective Qts, fills the fields and the radio buttons.
  SignalDialog(QWidget* owner, ModelSettings& s);

 private:
  void save();

  ModelSettings& settings_;
  FieldSet fields_;
  QRadioButton* sine_;
  QRadioButton* packet_;
};

}  // namespace zozava::app
