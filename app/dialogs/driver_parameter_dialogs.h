// Dialog 118 "Driver Parameters" (the six physical driver parameters and the dependent Fs,
// Qms, Qes, Vas) and dialog 124 "Calculate" (physical parameters from small-signal ones), as
// windows over the logic in settings/driver_dialogs.h. Run by dialogs.cpp; tests build them.
#pragma once

#include <QDialog>
#include <functional>

#include "dialogs/dialog_parts.h"
#include "settings/model_settings.h"

namespace zozava::app {

class DriverParametersDialog : public QDialog {
 public:
  // What the Calculate button does: run dialog 124 over `owner` to its end.
  using CalculateRunner = std::function<void(QWidget* owner, ModelSettings& s)>;

  // Opening: computes and stores Fs, Qms, Qes and Vas and fills the ten fields.
  DriverParametersDialog(QWidget* owner, ModelSettings& s);
  // Tests replace the modal dialog 124 by one they drive themselves.
  void setCalculateRunner(CalculateRunner runner) { runCalculate_ = std::move(runner); }

 private:
  void save();
  void calculate();

  QWidget* owner_;
  ModelSettings& settings_;
  FieldSet fields_;
  CalculateRunner runCalculate_;
};

class CalculateDialog : public QDialog {
 public:
  // Opening: fills the six fields from the settings.
  CalculateDialog(QWidget* owner, ModelSettings& s);

 private:
  void ok();

  ModelSettings& settings_;
  FieldSet fields_;
};

}  // namespace zozava::app
