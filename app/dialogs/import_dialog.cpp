// The import dialog's window. Reading and checking the file and the room layout are the
// core's (geometry/enclosure_bitmap.h); this only chooses the file and shows the outcome.
#include "dialogs/import_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/dialog_parts.h"
#include "dialogs/dialogs.h"
#include "dialogs/enclosure_rules_picture.h"
#include "geometry/enclosure_bitmap.h"
#include "platform/file_chooser.h"
#include "platform/message_box.h"

namespace zozava::app {
namespace {

constexpr int kSaveControl = 1046;
constexpr int kCancelControl = 2;
constexpr int kSelectControl = 1342;
constexpr int kOnFloorControl = 1347;
constexpr const char* kPictureName = "bitmap150";

// The rules beside the picture; the "х" of the second is the Cyrillic small letter ha.
const char* const kRules[] = {
    "RULES:",
    "1 pixel  in BMP  =   1 \u0445 1 cm^2",
    "Wall = Black pixel",
    "Air  =  White pixel",
    "Driver = Red pixel ,  1 pixel                thickness ",
};

}  // namespace

void configureBitmapFileDialog(QFileDialog& dialog, const ImportDialogState& state) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Only the label is shown; the "(*)" after it is the pattern that lists every file.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QString::fromLatin1(kBitmapFilterLabel) + QStringLiteral(" (*)"));
  platform::openInChooserFolder(dialog);
  if (!state.lastPath.empty()) dialog.selectFile(QFile::decodeName(state.lastPath.c_str()));
}

std::string chooseBitmapFile(QWidget* owner, const ImportDialogState& state) {
  QFileDialog dialog(owner);
  configureBitmapFileDialog(dialog, state);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  platform::setChooserFolder(QFileInfo(files.front()).absolutePath().toStdString());
  return QFile::encodeName(files.front()).toStdString();
}

bool recordChosenFile(ImportDialogState& state, const std::string& path) {
  if (path.empty() || path.size() >= ImportDialogState::kPathCapacity) return false;
  state.lastPath = path;
  const std::size_t slash = path.find_last_of('/');
  const std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
  state.fileTitle = title.substr(0, ImportDialogState::kFileTitleCapacity - 1);
  return true;
}

ImportDialog::ImportDialog(QWidget* owner, ModelSettings& s, ImportedImage& image,
                           ImportDialogState& chooserState)
    : QDialog(owner),
      owner_(owner),
      settings_(s),
      image_(image),
      chooserState_(chooserState),
      chooser_(chooseBitmapFile) {
  setUpDialog(*this, QStringLiteral("Import Enclosure from BMP file"), kImportDialogFontFamily,
              kImportDialogFontPoints);

  auto* picture = new QLabel(this);
  picture->setObjectName(QString::fromLatin1(kPictureName));
  picture->setPixmap(QPixmap::fromImage(drawEnclosureRulesPicture()));
  picture->setFrameShape(QFrame::Box);

  auto* rules = new QVBoxLayout;
  for (const char* rule : kRules) rules->addWidget(new QLabel(QString::fromUtf8(rule), this));
  rules->addStretch();

  onFloor_ = new QCheckBox(QStringLiteral("Speaker on the floor"), this);
  onFloor_->setObjectName(controlName(kOnFloorControl));
  rules->addWidget(onFloor_);

  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addLayout(rules);

  auto* selectButton = makeButton(kSelectControl, QStringLiteral("Select BMP file"), this, false);
  const ButtonRow buttons = makeButtonRow(
      *this, kSaveControl, QStringLiteral("Save"), kCancelControl, [this] { save(); },
      selectButton);
  saveButton_ = buttons.accept;

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(top);
  layout->addLayout(buttons.layout);

  connect(selectButton, &QPushButton::clicked, this, [this] { selectFile(); });

  onFloor_->setChecked(settings_.speakerOnFloor == 1);
  // Tab goes as the eye reads the dialog: the box under the rules, then the buttons left to
  // right; the first thing to do is to choose a file.
  setTabOrder(onFloor_, selectButton);
  setTabOrder(selectButton, buttons.accept);
  setTabOrder(buttons.accept, buttons.cancel);
  selectButton->setFocus();
}

void ImportDialog::selectFile() {
  if (!chooser_) return;
  const std::string path = chooser_(owner_, chooserState_);
  if (!recordChosenFile(chooserState_, path)) return;
  const BitmapReadResult result = readEnclosureBitmap(path, settings_, image_);
  // These boxes have no owner window; the dialog stays open after them.
  for (const Refusal& message : result.messages) {
    platform::showMessageBox(nullptr, message.text, message.caption);
  }
  // With a drawing read, Return saves it instead of opening the chooser again (the focused
  // button is the one Return presses).
  if (result.status == BitmapReadStatus::kImported) saveButton_->setFocus();
}

void ImportDialog::save() {
  layOutRoom(settings_, onFloor_->isChecked());
  accept();
}

void runImportDialog(QWidget* owner, ModelSettings& s, ImportedImage& image,
                     ImportDialogState& chooser) {
  ImportDialog dialog(owner, s, image, chooser);
  dialog.exec();
}

}  // namespace zozava::app
