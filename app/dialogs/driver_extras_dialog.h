// "Driver extras": the voice coil's le and l2 in mH and r2 in Ohm (the accuracy mode's coil)
// and the datasheet's xmax in mm and pe in W, as a window over settings/driver_dialogs.h. A
// refused value is said in a box and the dialog stays open; an unlikely one is warned of.
#pragma once

#include <QDialog>

#include "dialogs/dialog_parts.h"
#include "settings/model_settings.h"

namespace zozava::app {

class DriverExtrasDialog : public QDialog {
 public:
  DriverExtrasDialog(QWidget* owner, ModelSettings& s);

 private:
  void save();

  ModelSettings& settings_;
  FieldSet fields_;
};

}  // namespace zozava::app
