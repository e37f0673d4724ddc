// The desktop's driver-file commands: "Import driver TS data from file", the text driver file
// with its coil, and saving the driver. Each reads or writes through the core's driver files
// and changes only the fields the file gave. Used by the main window's dispatch.
#pragma once

#include <string>

#include "platform/file_chooser.h"
#include "settings/model_settings.h"

class QWidget;

namespace zozava::app {

// The driver as the window holds it: its fields, and the file that named it last (empty once
// its values were typed over), which names the driver in the exports.
struct DriverChoosers {
  platform::FileChooserState binary;
  platform::FileChooserState text;
};

// The classic import: a refused file leaves every field as it was; a text file's warnings (a
// value no real driver has) are shown in a box after it has been taken.
void openDriverFile(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath);
// The text driver file with its coil and limits, read by the core's text reader; its warnings
// as the classic import shows them.
void openDriverText(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath);
void saveDriver(QWidget* owner, const ModelSettings& settings, DriverChoosers& choosers);

}  // namespace zozava::app
