// Dialog building blocks.
#include "dialogs/dialog_parts.h"

#include <QFontDatabase>

namespace zozava::app {
namespace {
// Room for "89491.0547" and a little more in an edit field.
constexpr int kFieldCharacters = 12;
}  // namespace

QString controlName(int control) {
  return QStringLiteral("ctl%1").arg(control);
}

void setUpDialog(QDialog& dialog, const QString& caption, const char* fontFamily, int points) {
  dialog.setWindowTitle(caption);
  // CustomizeWindowHint switches off the default window decorations, so the title and the close
  // box have to be asked for by name.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
  const QString family = QString::fromLatin1(fontFamily);
  if (QFontDatabase::hasFamily(family)) dialog.setFont(QFont(family, points));
}

QPushButton* makeButton(int control, const QString& text, QWidget* parent, bool isDefault) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(controlName(control));
  button->setDefault(isDefault);
  return button;
}

// The returned layout has no parent yet, so the caller must add it to the dialog's own layout. The
// accepting button does not close the dialog by itself; onAccept has to do that, which lets it
// refuse bad input.
ButtonRow makeButtonRow(QDialog& dialog, int acceptControl, const QString& acceptText,
                        int cancelControl, std::function<void()> onAccept, QPushButton* leading) {
  ButtonRow row;
  row.accept = makeButton(acceptControl, acceptText, &dialog, true);
  row.cancel = makeButton(cancelControl, QStringLiteral("Cancel"), &dialog, false);
  row.layout = new QHBoxLayout;
  if (leading != nullptr) row.layout->addWidget(leading);
  row.layout->addStretch();
  row.layout->addWidget(row.accept);
  row.layout->addWidget(row.cancel);
  QObject::connect(row.accept, &QPushButton::clicked, &dialog, std::move(onAccept));
  QObject::connect(row.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return row;
}

QLineEdit* FieldSet::add(int control, QWidget* parent, bool enabled) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(controlName(control));
  edit->setEnabled(enabled);
  // Measured in the font the field has now, hence the need to run setUpDialog first: a font set
  // later would not change this width.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kFieldCharacters);
  // Adding a control number again replaces the entry; show() and texts() then reach only the newer
  // field.
  edits_[control] = edit;
  return edit;
}

void FieldSet::show(const FieldTexts& texts) {
  for (const auto& [control, text] : texts) {
    // Numbers without a field here are skipped, so texts may hold more entries than the dialog
    // shows; fields it does not name keep their text.
    const auto it = edits_.find(control);
    if (it != edits_.end()) it->second->setText(QString::fromStdString(text));
  }
}

FieldTexts FieldSet::texts() const {
  FieldTexts texts;
  // Disabled fields are included, with the text they show.
  for (const auto& [control, edit] : edits_) texts[control] = edit->text().toStdString();
  return texts;
}

}  // namespace zozava::app
