// zozava-screenshot: starts the desktop program on Qt's offscreen platform, imports a drawing
// through the import dialog as a user would (its chooser answered with the file, then
// "Select BMP file" and "Save"), runs "Start Simulation" to its end and saves the window's
// client area (or, with --window, the whole window with its menu bar) as a PNG. The driver is
// loaded first with "Import driver TS data from file", its chooser answered the same way.
// With --results it runs "Accurate sweep…" (the frequency solver, 24 points per octave) on the
// bundled closed box and then on the bundled ported box and saves the results window with
// the two runs overlaid. With --start-only it saves the whole window as soon as it is shown
// and sized, nothing loaded: the program's start-up as a whole process, for timing it.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "dialogs/import_dialog.h"
#include "platform/file_chooser.h"
#include "platform/message_box.h"
#include "settings/driver_file.h"
#include "study/accurate_request.h"

namespace {

constexpr const char* kUsage =
    "usage: zozava-screenshot OUT.png [DRAWING.bmp] [--driver FILE] [--window]\n"
    "       zozava-screenshot --results OUT.png [--driver FILE]\n"
    "       zozava-screenshot --start-only OUT.png\n"
    "  Loads the driver FILE (default: the bundled woofer.driver), imports DRAWING.bmp\n"
    "  (default: the bundled closed_box.bmp), runs the sweep offscreen and writes the client\n"
    "  area (--window: the whole window) to OUT.png. --results: accurate sweeps of the\n"
    "  bundled closed and ported boxes, the results window with both written to OUT.png.\n"
    "  --start-only: the window as the program starts, written as soon as it is shown.\n";

constexpr int kResultsPointsPerOctave = 24;
constexpr double kResultsCursorHz = 63.0;

// The import dialog's control numbers.
constexpr const char* kSelectButton = "ctl1342";
constexpr const char* kSaveButton = "ctl1046";

bool clickIn(QWidget* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
  if (button == nullptr) return false;
  button->click();
  return true;
}

// "Import speaker shape from file" with the dialog driven as a user would.
bool importDrawing(zozava::app::MainWindow& window, const std::string& drawing) {
  bool dialogDriven = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<zozava::app::ImportDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->setFileChooser(
        [&](QWidget*, const zozava::app::ImportDialogState&) { return drawing; });
    dialogDriven = clickIn(dialog, kSelectButton) && clickIn(dialog, kSaveButton);
    if (!dialogDriven) dialog->reject();
  });
  window.dispatchCommand(zozava::app::kImportSpeakerShape);
  return dialogDriven && window.importedImage().present;
}

// "Accurate sweep…" with the frequency solver, to its end.
void runAccurateSweep(zozava::app::MainWindow& window) {
  window.setAccurateDialogHook([] {
    zozava::AccurateRequest options;
    options.solver = zozava::AccurateSolverKind::kFrequency;
    options.pointsPerOctave = kResultsPointsPerOctave;
    return std::optional(options);
  });
  window.dispatchCommand(zozava::app::kAccurateSweep);
  QTimer tick;
  tick.start(10);
  while (window.accurateRunning()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// What the command line asks for.
struct Arguments {
  std::string out;
  std::string drawing = std::string(ZOZAVA_EXAMPLES_DIR) + "/closed_box.bmp";
  std::string driver = std::string(ZOZAVA_EXAMPLES_DIR) + "/woofer.driver";
  bool wholeWindow = false;
  bool results = false;
  bool startOnly = false;
};

// Reads the command line into `args`; the exit status when the tool ends here (the help, or
// the usage on a wrong line).
std::optional<int> readArguments(int argc, char** argv, Arguments& args) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window") {
      args.wholeWindow = true;
    } else if (a == "--results") {
      args.results = true;
    } else if (a == "--start-only") {
      args.startOnly = true;
    } else if (a == "--driver" && i + 1 < argc) {
      args.driver = argv[++i];
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > (args.results || args.startOnly ? 1u : 2u)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  args.out = positional[0];
  if (positional.size() == 2) args.drawing = positional[1];
  return std::nullopt;
}

// Writes the picture as a PNG; false, said on stderr, when it cannot.
bool savePicture(const QImage& picture, const std::string& out) {
  if (picture.isNull() || !picture.save(QString::fromStdString(out), "PNG")) {
    std::fprintf(stderr, "zozava-screenshot: cannot write %s\n", out.c_str());
    return false;
  }
  return true;
}

// "Import driver TS data from file", its chooser answered with `driver`.
bool importDriver(zozava::app::MainWindow& window, const std::string& driver) {
  // The command itself says nothing when a file cannot be read: check it here.
  if (std::ifstream probe(driver, std::ios::binary);
      !probe || probe.seekg(0, std::ios::end).tellg() <
                    static_cast<std::streamoff>(zozava::kDriverFileBytes)) {
    std::fprintf(stderr, "zozava-screenshot: cannot read the driver file %s\n", driver.c_str());
    return false;
  }
  bool driverChosen = false;
  zozava::platform::setFileChooserHook(
      [&](const zozava::platform::FileChooserRequest&, zozava::platform::FileChooserState&) {
        driverChosen = true;
        return std::optional<std::string>(driver);
      });
  window.dispatchCommand(zozava::app::kImportDriverFile);
  zozava::platform::setFileChooserHook(nullptr);
  return driverChosen;
}

// --results: accurate sweeps of both bundled boxes, the results window saved; the exit status.
// `refused` turns true when an "Error" box has been shown.
int saveResultsWindow(zozava::app::MainWindow& window, const std::string& out,
                      const bool& refused) {
  for (const char* box : {"/closed_box.bmp", "/ported_box.bmp"}) {
    const std::string path = std::string(ZOZAVA_EXAMPLES_DIR) + box;
    if (!importDrawing(window, path) || refused) {
      std::fprintf(stderr, "zozava-screenshot: could not import %s\n", path.c_str());
      return 1;
    }
    runAccurateSweep(window);
    if (refused) return 1;
    std::fprintf(stderr, "accurate sweep of %s: %zu frequencies\n", path.c_str(),
                 window.lastResults().sweep.rows.size());
  }
  zozava::app::ResultsWindow* shown = window.resultsWindow();
  if (shown == nullptr || shown->overlays().runs().size() != 2) {
    std::fprintf(stderr, "zozava-screenshot: the results window does not show both runs\n");
    return 1;
  }
  // The readout at a frequency between the two boxes' resonances.
  if (zozava::app::ResultsPlot* spl = shown->plot(zozava::app::ChartKind::kSpl)) {
    spl->setCursorFrequency(kResultsCursorHz);
  }
  QCoreApplication::processEvents();
  const QImage picture = shown->grab().toImage();
  if (!savePicture(picture, out)) return 1;
  std::fprintf(stderr, "wrote %s (%d x %d)\n", out.c_str(), picture.width(), picture.height());
  return 0;
}

// The drawing imported, "Start Simulation" run to its end and the window saved; the exit
// status. `refused` turns true when an "Error" box has been shown.
int saveSweptWindow(QApplication& application, zozava::app::MainWindow& window,
                    const Arguments& args, const bool& refused) {
  if (!importDrawing(window, args.drawing) || refused) {
    std::fprintf(stderr, "zozava-screenshot: could not import %s\n", args.drawing.c_str());
    return 1;
  }
  std::fprintf(stderr, "room: %d x %d cells\n", static_cast<int>(window.settings().radialCells),
               static_cast<int>(window.settings().axialCells));

  QObject::connect(&window, &zozava::app::MainWindow::workerEnded, &application,
                   &QApplication::quit, Qt::QueuedConnection);
  window.dispatchCommand(zozava::app::kStartSimulation);
  QApplication::exec();
  if (refused) return 1;

  int stored = 0;
  while (stored < window.responseTable().capacity() &&
         window.responseTable().frequency[stored] != 0.0f) {
    ++stored;
  }
  std::fprintf(stderr, "sweep: %d frequencies\n", stored);

  const QImage picture =
      args.wholeWindow ? window.grab().toImage() : window.clientArea().snapshot();
  if (!savePicture(picture, args.out)) return 1;
  std::fprintf(stderr, "wrote %s (%d x %d)\n", args.out.c_str(), picture.width(), picture.height());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Arguments args;
  if (std::optional<int> status = readArguments(argc, argv, args)) return *status;

  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // Boxes are told on stderr instead of waiting for a click; an "Error" box fails the tool.
  bool refused = false;
  zozava::platform::setMessageBoxHandler([&](const zozava::platform::MessageBoxRecord& box) {
    std::fprintf(stderr, "[%s] %s\n", box.caption.c_str(), box.text.c_str());
    if (box.caption == "Error") refused = true;
  });

  zozava::ModelSettings settings = zozava::startupSettings();
  zozava::app::MainWindow window(settings);
  window.show();
  if (args.startOnly) {
    while (window.clientArea().width() == 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return savePicture(window.grab().toImage(), args.out) ? 0 : 1;
  }
  if (!importDriver(window, args.driver)) return 1;
  if (args.results) return saveResultsWindow(window, args.out, refused);
  return saveSweptWindow(application, window, args, refused);
}
