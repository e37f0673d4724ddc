// The enclosure import dialog as a window: its controls and rules, the replaceable file
// chooser and its kept buffers, the messages of a read (boxes with no owner), and Save
// and Cancel with the room layout.
#include <sys/stat.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <fstream>

#include "dialog_gui_support.h"
#include "dialogs/import_dialog.h"
#include "test_drawings.h"

namespace zozava::app::test {
namespace {

using platform::MessageBoxRecord;

class ImportDialogTest : public ::testing::Test {
 protected:
  std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A dialog whose chooser answers `path` and remembers the state it was shown.
  std::unique_ptr<ImportDialog> dialogChoosing(const std::string& path) {
    auto dialog = std::make_unique<ImportDialog>(&mainWindow, s, image, state);
    dialog->setFileChooser([this, path](QWidget* owner, const ImportDialogState& shown) {
      EXPECT_EQ(owner, &mainWindow);
      shownPaths.push_back(shown.lastPath);
      return path;
    });
    dialog->show();
    return dialog;
  }

  QTemporaryDir dir;
  QWidget mainWindow;
  ModelSettings s = startupSettings();
  ImportedImage image;
  ImportDialogState state;
  MessageBoxRecorder recorder;
  std::vector<std::string> shownPaths;
};

TEST_F(ImportDialogTest, CaptionControlsRulesAndPicture) {
  ImportDialog dialog(&mainWindow, s, image, state);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Enclosure from BMP file"));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  const std::vector<std::pair<int, const char*>> buttons = {
      {1046, "Save"}, {2, "Cancel"}, {1342, "Select BMP file"}};
  for (const auto& [n, label] : buttons) {
    QPushButton* button = control<QPushButton>(dialog, n);
    ASSERT_NE(button, nullptr) << n;
    EXPECT_EQ(button->text().toStdString(), label);
    EXPECT_EQ(button->isDefault(), n == 1046);
  }
  QCheckBox* onFloor = control<QCheckBox>(dialog, 1347);
  ASSERT_NE(onFloor, nullptr);
  EXPECT_EQ(onFloor->text(), QStringLiteral("Speaker on the floor"));

  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (const QString& rule :
       {QStringLiteral("RULES:"), QStringLiteral("1 pixel  in BMP  =   1 \u0445 1 cm^2"),
        QStringLiteral("Wall = Black pixel"), QStringLiteral("Air  =  White pixel"),
        QStringLiteral("Driver = Red pixel ,  1 pixel                thickness ")}) {
    EXPECT_TRUE(texts.contains(rule)) << rule.toStdString();
  }

  // The picture has black walls and a red driver on white.
  const QLabel* picture = dialog.findChild<QLabel*>(QStringLiteral("bitmap150"));
  ASSERT_NE(picture, nullptr);
  const QImage drawn = picture->pixmap().toImage();
  ASSERT_FALSE(drawn.isNull());
  bool black = false, red = false, white = false;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb c = drawn.pixel(x, y);
      black |= c == qRgb(0, 0, 0);
      red |= c == qRgb(255, 0, 0);
      white |= c == qRgb(255, 255, 255);
    }
  }
  EXPECT_TRUE(black && red && white);

  if (QFontDatabase::hasFamily(QString::fromLatin1(kImportDialogFontFamily))) {
    EXPECT_EQ(dialog.font().family(), QString::fromLatin1(kImportDialogFontFamily));
  } else {
    EXPECT_EQ(dialog.font(), QApplication::font());
  }
}

TEST_F(ImportDialogTest, OpeningShowsSpeakerOnFloor) {
  for (const int onFloor : {0, 1}) {
    s.speakerOnFloor = onFloor;
    ImportDialog dialog(&mainWindow, s, image, state);
    EXPECT_EQ(control<QCheckBox>(dialog, 1347)->isChecked(), onFloor == 1);
  }
}

// A read reports width, height and success in boxes with no owner, keeps the dialog open
// and the chooser's buffers; Save then lays the room out for the drawing read.
TEST_F(ImportDialogTest, SelectReadsTheFileAndSaveLaysOutTheRoom) {
  const std::string path = writeFile("horn.bmp", zozava::testing::makeBoxBmp(123, 50, 40, 20));
  const auto dialog = dialogChoosing(path);
  click(*dialog, 1342);
  const std::vector<MessageBoxRecord> expected = {{"123", "Image width", false},
                                                  {"50", "Image height", false},
                                                  {"BMP image imported successfully", "", false}};
  EXPECT_EQ(recorder.boxes, expected);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(image.present);
  EXPECT_EQ(s.imageWidth, 123);
  EXPECT_EQ(s.imageHeight, 50);
  EXPECT_EQ(s.radialCells, 100);  // not laid out before Save
  EXPECT_EQ(state.lastPath, path);
  EXPECT_EQ(state.fileTitle, "horn.bmp");

  click(*dialog, 1342);  // the chooser starts from the last path
  ASSERT_EQ(shownPaths.size(), 2u);
  EXPECT_EQ(shownPaths[0], "");
  EXPECT_EQ(shownPaths[1], path);

  control<QCheckBox>(*dialog, 1347)->setChecked(true);
  click(*dialog, 1046);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(s.radialCells, 456);
  EXPECT_EQ(s.axialCells, 250);
  EXPECT_EQ(s.imageAxialOffset, 0);
  EXPECT_EQ(s.speakerOnFloor, 1);
}

// Tab walks the controls as they stand (the box above the buttons, the buttons from left to
// right); Return first opens the chooser and, once a drawing has been read, saves it.
TEST_F(ImportDialogTest, TabFollowsTheLayoutAndReturnSavesOnceAFileIsRead) {
  const std::string path = writeFile("box.bmp", zozava::testing::makeBoxBmp(30, 20, 10, 5));
  const auto dialog = dialogChoosing(path);
  dialog->activateWindow();
  QWidget* select = control<QPushButton>(*dialog, 1342);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  EXPECT_EQ(QApplication::focusWidget(), select);
  std::vector<QWidget*> order;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  const std::vector<QWidget*> expected = {control<QPushButton>(*dialog, 1046),
                                          control<QPushButton>(*dialog, 2),
                                          control<QCheckBox>(*dialog, 1347), select};
  EXPECT_EQ(order, expected);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(shownPaths.size(), 1u);
  EXPECT_TRUE(image.present);
  EXPECT_TRUE(dialog->isVisible());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(shownPaths.size(), 1u);  // not the chooser again
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(s.imageWidth, 30);
}

TEST_F(ImportDialogTest, RefusedFilesShowTheirErrorAndChangeNothing) {
  auto eightBit = zozava::testing::makeBoxBmp(40, 100, 60, 10);
  eightBit[28] = 8;
  const std::vector<std::pair<std::string, MessageBoxRecord>> cases = {
      {writeFile("notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}),
       {"This is not valid BMP-file!", "Error", false}},
      {writeFile("eight.bmp", eightBit), {"Image is not RGB24", "Error", false}},
  };
  for (const auto& [path, box] : cases) {
    SCOPED_TRACE(path);
    recorder.boxes.clear();
    const std::vector<unsigned char> before = bytesOf(s);
    const auto dialog = dialogChoosing(path);
    click(*dialog, 1342);
    EXPECT_EQ(recorder.boxes, std::vector<MessageBoxRecord>{box});
    EXPECT_FALSE(image.present);
    EXPECT_EQ(bytesOf(s), before);
    EXPECT_TRUE(dialog->isVisible());
  }
}

// Cancelling the chooser, a file that cannot be opened and a path longer than the chooser's
// buffer all do nothing at all.
TEST_F(ImportDialogTest, NoFileChosenDoesNothing) {
  state.lastPath = "/earlier/choice.bmp";
  const std::string missing = dir.path().toStdString() + "/missing.bmp";
  const std::string tooLong = "/" + std::string(ImportDialogState::kPathCapacity, 'a');
  for (const std::string& path : {std::string(), tooLong, missing}) {
    SCOPED_TRACE(path.substr(0, 40));
    const std::vector<unsigned char> before = bytesOf(s);
    const auto dialog = dialogChoosing(path);
    click(*dialog, 1342);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_FALSE(image.present);
    EXPECT_EQ(bytesOf(s), before);
    // A chooser that gave nothing back leaves its buffers; a file that then cannot be
    // opened was still chosen.
    EXPECT_EQ(state.lastPath, path == missing ? missing : "/earlier/choice.bmp");
  }
}

// Cancel after a read keeps the drawing imported but does not lay the room out for it.
TEST_F(ImportDialogTest, CancelAfterReadKeepsTheImageOnly) {
  const std::string path = writeFile("box.bmp", zozava::testing::makeBoxBmp(60, 80, 50, 15));
  const auto dialog = dialogChoosing(path);
  click(*dialog, 1342);
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(image.present);
  EXPECT_EQ(s.imageWidth, 60);
  EXPECT_EQ(s.radialCells, 100);
  EXPECT_EQ(s.axialCells, 79);
  EXPECT_EQ(s.imageAxialOffset, 50);
}

// Save without a read lays the room out for the default 40 x 100 drawing.
TEST_F(ImportDialogTest, SaveWithoutReadUsesTheCurrentSize) {
  struct Case {
    bool onFloor;
    int radial, axial, offset;
  };
  for (const Case c : {Case{true, 376, 300, 0}, Case{false, 256, 400, 100}}) {
    ModelSettings fresh = startupSettings();
    ImportDialog dialog(&mainWindow, fresh, image, state);
    control<QCheckBox>(dialog, 1347)->setChecked(c.onFloor);
    click(dialog, 1046);
    EXPECT_EQ(fresh.radialCells, c.radial);
    EXPECT_EQ(fresh.axialCells, c.axial);
    EXPECT_EQ(fresh.imageAxialOffset, c.offset);
    EXPECT_EQ(fresh.speakerOnFloor, c.onFloor ? 1 : 0);
  }
}

// A chosen folder or FIFO gets one box, without being opened (a FIFO would hang the window),
// and leaves the dialog open with nothing imported.
TEST_F(ImportDialogTest, SelectRefusesWhatIsNotAFile) {
  const std::string folder = dir.path().toStdString();
  const std::string fifo = folder + "/drawing.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string notRegular = ": is not a regular file (a device, a FIFO or a socket)";
  for (const auto& [path, text] :
       {std::pair<std::string, std::string>{folder, folder + ": is a folder, not a file"},
        {fifo, fifo + notRegular},
        {"/dev/zero", "/dev/zero" + notRegular}}) {
    SCOPED_TRACE(path);
    recorder.boxes.clear();
    const auto dialog = dialogChoosing(path);
    click(*dialog, 1342);
    const std::vector<MessageBoxRecord> expected = {{text, "Error", false}};
    EXPECT_EQ(recorder.boxes, expected);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(image.present);
    EXPECT_EQ(s.imageWidth, startupSettings().imageWidth);
  }
}

TEST(BitmapChooser, ListsAllFilesUnderItsLabelAndStartsAtTheLastPath) {
  QTemporaryDir dir;
  const QString last = dir.path() + QStringLiteral("/shape.bmp");
  ImportDialogState state;
  state.lastPath = last.toStdString();
  QFileDialog chooser;
  configureBitmapFileDialog(chooser, state);
  EXPECT_TRUE(chooser.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(chooser.testOption(QFileDialog::HideNameFilterDetails));
  EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(chooser.nameFilters(), QStringList{QStringLiteral("BMP RGB24 bit Files(*.bmp) (*)")});
  EXPECT_EQ(chooser.directory().absolutePath(), dir.path());
}

TEST(BitmapChooser, RecordChosenFileKeepsWhatTheBuffersHold) {
  ImportDialogState state;
  state.customFilter = "*.dib";
  EXPECT_TRUE(recordChosenFile(state, "/home/me/shapes/horn.bmp"));
  EXPECT_EQ(state.lastPath, "/home/me/shapes/horn.bmp");
  EXPECT_EQ(state.fileTitle, "horn.bmp");
  EXPECT_EQ(state.customFilter, "*.dib");
  const std::string longest = "/" + std::string(ImportDialogState::kPathCapacity - 2, 'x');
  EXPECT_TRUE(recordChosenFile(state, longest));
  EXPECT_EQ(state.lastPath, longest);
  EXPECT_FALSE(recordChosenFile(state, longest + "y"));
  EXPECT_FALSE(recordChosenFile(state, ""));
  EXPECT_EQ(state.lastPath, longest);
}

}  // namespace
}  // namespace zozava::app::test
