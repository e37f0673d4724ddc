// The pieces every dialog window is built from: controls named after their control number,
// the dialog font, and the set of edit fields that moves texts between the window and the
// dialog logic. Used by the dialog classes of this folder only.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>
#include <map>

#include "settings/dialog_fields.h"

namespace zozava::app {

// Fonts the dialogs ask for; where one is not installed the desktop's own font is kept.
inline constexpr const char* kDriverDialogFontFamily = "News Gothic MT";
inline constexpr int kDriverDialogFontPoints = 10;
inline constexpr const char* kImportDialogFontFamily = "MS Sans Serif";
inline constexpr int kImportDialogFontPoints = 8;

// The object name a control carries, "ctl" and its number, e.g. "ctl1055".
QString controlName(int control);

// A dialog with a caption and a close box, in the named font when it is installed; Escape
// and the close box reject it (the Cancel of every dialog). Called before the controls are made.
void setUpDialog(QDialog& dialog, const QString& caption, const char* fontFamily, int points);

// A push button named after its control number; `isDefault` makes it the button that Enter
// presses while no other push button has the focus.
QPushButton* makeButton(int control, const QString& text, QWidget* parent, bool isDefault);

// The row of buttons at the foot of a dialog, as every classic dialog lays it out: `leading`
// (when given, made by the caller) at the left, a stretch, then the accepting button, the
// default that Enter presses, and Cancel, which rejects the dialog as Escape does. The
// accepting button runs `onAccept`; the buttons are made in that order, the order Tab follows.
struct ButtonRow {
  QHBoxLayout* layout = nullptr;
  QPushButton* accept = nullptr;
  QPushButton* cancel = nullptr;
};
ButtonRow makeButtonRow(QDialog& dialog, int acceptControl, const QString& acceptText,
                        int cancelControl, std::function<void()> onAccept,
                        QPushButton* leading = nullptr);

// The edit fields of one dialog, keyed by control number.
class FieldSet {
 public:
  // A single-line field; a disabled one only shows its value.
  QLineEdit* add(int control, QWidget* parent, bool enabled = true);
  // Sets the text of every field that `texts` names.
  void show(const FieldTexts& texts);
  // The texts of all fields.
  FieldTexts texts() const;

 private:
  std::map<int, QLineEdit*> edits_;
};

}  // namespace zozava::app
