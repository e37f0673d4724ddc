// zozava: the desktop program. Start-up settings, the main window, the event loop.
#include <QApplication>

#include <cstdio>
#include <string_view>

#include "app/main_window.h"
#include "settings/model_settings.h"

int main(int argc, char** argv) {
  // Before QApplication: it would want a display, and a script asking for the version may
  // have none.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("zozava %s\n", ZOZAVA_VERSION);
      return 0;
    }
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zozava"));
  // Lets the desktop match the window to zozava.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("zozava"));
  zozava::ModelSettings settings = zozava::startupSettings();
  zozava::app::MainWindow window(settings);
  window.show();
  return QApplication::exec();
}
