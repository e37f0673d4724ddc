// The file choosers: how Qt's dialog is set up from the callers' state, and what a choice
// leaves in that state (the buffers' limits included).
#include "platform/file_chooser.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>

namespace zozava::platform {
namespace {

TEST(FileChooserTest, DialogListsEveryFileUnderTheLabelAndStartsFromTheState) {
  struct Case {
    ChooserKind kind;
    FileChooserState state;
    QStringList filters;
  };
  const Case cases[] = {
      {ChooserKind::kOpen, {}, {"driver data (*.*) (*)"}},
      {ChooserKind::kOpen, {"/tmp/woofer", "*.drv", ""}, {"driver data (*.*) (*)", "*.drv"}},
      {ChooserKind::kSave, {"  ", "", ""}, {"driver data (*.*) (*)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state.file);
    QFileDialog dialog;
    configureFileDialog(dialog, c.kind, c.state, "driver data (*.*)");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // Only the label shows; the pattern behind it is "*", so names without an extension,
    // which Save creates, stay listed.
    EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_EQ(dialog.nameFilters(), c.filters);
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    if (c.kind == ChooserKind::kOpen) {
      EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
      EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    } else {
      EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    }
  }
}

// What the dialog's file list filters with: "*", so a name without an extension is listed.
TEST(FileChooserTest, ListFiltersWithEveryName) {
  QFileDialog dialog;
  configureFileDialog(dialog, ChooserKind::kOpen, FileChooserState{}, "driver data (*.*)");
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->nameFilters(), QStringList{"*"});
  EXPECT_EQ(dialog.selectedNameFilter(), QString("driver data (*.*)"));  // as the user sees it
}

// A chooser whose state names no file (a save's two blanks, a first open) opens in the chooser
// folder; a path the state holds takes it to that path's folder; a choice moves the folder to
// the chosen file's for every chooser after it.
TEST(FileChooserTest, OpensInTheChooserFolderWhichFollowsTheLastChoice) {
  QTemporaryDir first;
  QTemporaryDir second;
  setChooserFolder(first.path().toStdString());
  const FileChooserState save{"  ", "", ""};
  QFileDialog saveDialog;
  configureFileDialog(saveDialog, ChooserKind::kSave, save, "driver data (*.*)");
  EXPECT_EQ(saveDialog.directory().absolutePath(), first.path());
  QFileDialog openDialog;
  configureFileDialog(openDialog, ChooserKind::kOpen, FileChooserState{}, "driver data (*.*)");
  EXPECT_EQ(openDialog.directory().absolutePath(), first.path());
  const FileChooserState reopen{(second.path() + "/woofer.driver").toStdString(), "", ""};
  QFileDialog reopenDialog;
  configureFileDialog(reopenDialog, ChooserKind::kOpen, reopen, "driver data (*.*)");
  EXPECT_EQ(reopenDialog.directory().absolutePath(), second.path());

  setFileChooserHook([&](const FileChooserRequest&, FileChooserState&) {
    return std::optional<std::string>((second.path() + "/box.driver").toStdString());
  });
  FileChooserState state;
  EXPECT_TRUE(chooseFileToSave(nullptr, state, "driver data (*.*)"));
  setFileChooserHook({});
  EXPECT_EQ(chooserFolder(), second.path().toStdString());
  QFileDialog nextSave;
  configureFileDialog(nextSave, ChooserKind::kSave, save, "driver data (*.*)");
  EXPECT_EQ(nextSave.directory().absolutePath(), second.path());
  setChooserFolder("");
}

TEST(FileChooserTest, ChoiceFillsTheStateWithinItsBuffers) {
  struct Case {
    std::optional<std::string> answer;
    bool chosen;
  };
  const std::string dir = "/tmp/";
  const Case cases[] = {
      {std::nullopt, false},                              // cancelled
      {std::string(), false},                             // the chooser failed
      {dir + "woofer", true},                             // no extension
      {dir + std::string(511 - dir.size(), 'a'), true},   // fills the 512-character buffer
      {dir + std::string(512 - dir.size(), 'a'), false},  // one too long: the chooser fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer->size() : 0);
    FileChooserState state{"/old/path", "", "path"};
    setFileChooserHook([&](const FileChooserRequest&, FileChooserState&) { return c.answer; });
    const auto got = chooseFileToOpen(nullptr, state, "driver data (*.*)");
    setFileChooserHook(nullptr);
    EXPECT_EQ(got.has_value(), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(*got, *c.answer);
      EXPECT_EQ(state.file, *c.answer);
      EXPECT_EQ(state.fileTitle, c.answer->substr(dir.size(), 255));
    } else {
      EXPECT_EQ(state.file, "/old/path");
      EXPECT_EQ(state.fileTitle, "path");
    }
  }
}

}  // namespace
}  // namespace zozava::platform
