// zozava: the desktop program. Start-up settings, the main window, the event loop.
#include <QApplication>

#include "app/main_window.h"
#include "settings/model_settings.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zozava"));
  // Lets the desktop match the window to zozava.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("zozava"));
  zozava::ModelSettings settings = zozava::startupSettings();
  zozava::app::MainWindow window(settings);
  window.show();
  return QApplication::exec();
}
