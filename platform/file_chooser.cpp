// File choosers over QFileDialog (non-native, so that it looks and behaves the same on every
// desktop). The filter entry's "*.*" is shown as written but lists every file, so that names
// without an extension, which Save creates, stay visible.
#include "file_chooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <mutex>

namespace zozava::platform {
namespace {

std::mutex hookMutex;
FileChooserHook chooserHook;
std::mutex folderMutex;  // a chooser may be set up while the window's start sets the folder
std::string folderToOpen;

// "label (*)" would show the pattern; with the details hidden Qt shows the label in front of
// the last parenthesis, so the entry reads exactly as labelled and filters with "*".
QString allFilesEntry(const std::string& label) {
  return QString::fromStdString(label) + QStringLiteral(" (*)");
}

std::optional<std::string> runDialog(QWidget* owner, ChooserKind kind,
                                     const FileChooserState& state,
                                     const std::string& filterLabel) {
  QFileDialog dialog(owner);
  configureFileDialog(dialog, kind, state, filterLabel);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // Qt's dialog has no place where a typed pattern would be kept, so the custom filter stays
  // as it was: offered again, never written.
  return files.front().toStdString();
}

std::optional<std::string> choose(QWidget* owner, ChooserKind kind, FileChooserState& state,
                                  const std::string& filterLabel) {
  FileChooserHook hook;
  {
    std::lock_guard lock(hookMutex);
    hook = chooserHook;
  }
  std::optional<std::string> chosen =
      hook ? hook(FileChooserRequest{kind, filterLabel, owner != nullptr}, state)
           : runDialog(owner, kind, state, filterLabel);
  if (state.customFilter.size() >= FileChooserState::kCustomFilterSize) {
    state.customFilter.resize(FileChooserState::kCustomFilterSize - 1);
  }
  // A path that does not fit the buffer fails the chooser, and the buffer keeps its text.
  if (!chosen || chosen->empty() || chosen->size() >= FileChooserState::kFileBufferSize) {
    return std::nullopt;
  }
  state.file = *chosen;
  const QFileInfo chosenFile(QString::fromStdString(*chosen));
  setChooserFolder(chosenFile.absolutePath().toStdString());
  state.fileTitle = chosenFile.fileName().toStdString();
  if (state.fileTitle.size() >= FileChooserState::kFileTitleSize) {
    state.fileTitle.resize(FileChooserState::kFileTitleSize - 1);
  }
  return chosen;
}

}  // namespace

void setChooserFolder(std::string folder) {
  std::lock_guard lock(folderMutex);
  folderToOpen = std::move(folder);
}

std::string chooserFolder() {
  std::lock_guard lock(folderMutex);
  return folderToOpen;
}

void openInChooserFolder(QFileDialog& dialog) {
  const std::string folder = chooserFolder();
  if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
}

void configureFileDialog(QFileDialog& dialog, ChooserKind kind, const FileChooserState& state,
                         const std::string& filterLabel) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (kind == ChooserKind::kOpen) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before replacing a file
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  QStringList filters{allFilesEntry(filterLabel)};
  if (!state.customFilter.empty()) filters << QString::fromStdString(state.customFilter);
  dialog.setNameFilters(filters);
  openInChooserFolder(dialog);
  if (!state.file.empty()) dialog.selectFile(QString::fromStdString(state.file));
}

std::optional<std::string> chooseFileToOpen(QWidget* owner, FileChooserState& state,
                                            const std::string& filterLabel) {
  return choose(owner, ChooserKind::kOpen, state, filterLabel);
}

std::optional<std::string> chooseFileToSave(QWidget* owner, FileChooserState& state,
                                            const std::string& filterLabel,
                                            const std::string& startName) {
  state.file = startName;
  return choose(owner, ChooserKind::kSave, state, filterLabel);
}

void setFileChooserHook(FileChooserHook hook) {
  std::lock_guard lock(hookMutex);
  chooserHook = std::move(hook);
}

}  // namespace zozava::platform
