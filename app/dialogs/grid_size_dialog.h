// Dialog 113 "Grid Size": cell size and sound speed, optionally rescaling the grid's cell
// counts, as a window over settings/signal_dialogs.h. Run by dialogs.cpp.
#pragma once

#include <QDialog>

#include "dialogs/dialog_parts.h"
#include "settings/model_settings.h"

class QCheckBox;

namespace zozava::app {

class GridSizeDialog : public QDialog {
 public:
  // Opening: fills both fields and ticks the box when rescaleOnGridChange is set. The
  // rescale warning is shown over `owner`.
  GridSizeDialog(QWidget* owner, ModelSettings& s);

 private:
  void acceptChanges();

  QWidget* owner_;
  ModelSettings& settings_;
  FieldSet fields_;
  QCheckBox* rescale_;
};

}  // namespace zozava::app
