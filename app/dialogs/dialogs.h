// Entry points of the modal dialogs the menu commands open: driver parameters (with its
// Calculate dialog), the driver extras, signal, recording window, grid size and the enclosure
// import. Each runs to its end and edits the settings in place. Called by the main window.
#pragma once

#include <cstddef>
#include <string>

#include "geometry/imported_image.h"
#include "settings/model_settings.h"

class QWidget;

namespace zozava::app {

// Dialog 118 "Driver Parameters"; its Calculate button runs dialog 124 over `owner`.
void runDriverParametersDialog(QWidget* owner, ModelSettings& s);
// Dialog 124 "Calculate" on its own.
void runCalculateDialog(QWidget* owner, ModelSettings& s);
// Dialog 115 "Signal ".
void runSignalDialog(QWidget* owner, ModelSettings& s);
// Dialog 114 "Mice Recording".
void runRecordingWindowDialog(QWidget* owner, ModelSettings& s);
// Dialog 113 "Grid Size".
void runGridSizeDialog(QWidget* owner, ModelSettings& s);
// "Driver extras": the voice coil's le, l2 and r2.
void runDriverExtrasDialog(QWidget* owner, ModelSettings& s);

// What the file chooser of the import dialog keeps from one use to the next, for the life
// of the program: the last path chosen, the custom filter and the chosen file's name. Each
// holds at most its capacity less one character, as the fixed buffers it stands for.
struct ImportDialogState {
  static constexpr std::size_t kPathCapacity = 512;
  static constexpr std::size_t kCustomFilterCapacity = 256;
  static constexpr std::size_t kFileTitleCapacity = 256;
  std::string lastPath;
  std::string customFilter;
  std::string fileTitle;
};

// Dialog 146 "Import Enclosure from BMP file".
void runImportDialog(QWidget* owner, ModelSettings& s, ImportedImage& image,
                     ImportDialogState& chooser);

}  // namespace zozava::app
