// Dialog 146 "Import Enclosure from BMP file": choose and read drawings, then lay the room
// out around the last one. The file chooser is replaceable so tests need no chooser window.
// Run by dialogs.cpp; tests build it directly.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "dialogs/dialogs.h"

class QCheckBox;
class QPushButton;
class QFileDialog;

namespace zozava::app {

// Shows a chooser over `owner`, starting from the state's last path; returns the chosen
// path, or an empty text when the user cancelled or the chooser failed.
using BitmapFileChooser =
    std::function<std::string(QWidget* owner, const ImportDialogState& state)>;

// The chooser's one filter entry carries no pattern of its own, so every file is listed
// (names without an extension too) under the label the user sees.
inline constexpr const char* kBitmapFilterLabel = "BMP RGB24 bit Files(*.bmp)";

// Sets up `dialog` as the open chooser of this dialog (not the platform's native one, so it
// behaves the same everywhere and in tests). Kept apart from showing it so tests can check it.
void configureBitmapFileDialog(QFileDialog& dialog, const ImportDialogState& state);

// The chooser a real dialog uses: configureBitmapFileDialog, then exec.
std::string chooseBitmapFile(QWidget* owner, const ImportDialogState& state);

// Takes a chosen path into the state's buffers: the path and the file's name, each cut to
// what its buffer holds. A path longer than its buffer makes the choice fail (returns false,
// state unchanged), as a chooser does whose result does not fit.
bool recordChosenFile(ImportDialogState& state, const std::string& path);

class ImportDialog : public QDialog {
 public:
  // Opening: the "Speaker on the floor" box is ticked when speakerOnFloor is 1.
  ImportDialog(QWidget* owner, ModelSettings& s, ImportedImage& image,
               ImportDialogState& chooserState);
  void setFileChooser(BitmapFileChooser chooser) { chooser_ = std::move(chooser); }

 private:
  void selectFile();
  void save();

  QWidget* owner_;
  ModelSettings& settings_;
  ImportedImage& image_;
  ImportDialogState& chooserState_;
  BitmapFileChooser chooser_;
  QCheckBox* onFloor_;
  QPushButton* saveButton_;
};

}  // namespace zozava::app
