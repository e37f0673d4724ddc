// Qt message boxes; a call from another thread is carried to the window's thread and waited for.
#include "message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <mutex>

namespace zozava::platform {
namespace {
std::mutex handlerMutex;
MessageBoxHandler handler;

// Room in the title bar beside the caption: the window manager's icon and buttons.
constexpr int kTitleBarControls = 120;

void showOnUiThread(QWidget* owner, const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, owner);
  fitCaption(box);
  box.exec();
}
}  // namespace

void fitCaption(QMessageBox& box) {
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  const int wanted = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarControls;
  const QScreen* screen = box.screen();
  const int room = screen != nullptr ? screen->availableGeometry().width() : wanted;
  if (wanted > room) {
    // Wider than the screen: the title bar cannot show it, so the text says it first.
    box.setText(box.windowTitle() + QStringLiteral("\n\n") + box.text());
    return;
  }
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  } else {
    box.setMinimumWidth(wanted);
  }
}

void setMessageBoxHandler(MessageBoxHandler h) {
  std::lock_guard lock(handlerMutex);
  handler = std::move(h);
}

void showMessageBox(QWidget* owner, const std::string& text, const std::string& caption) {
  {
    std::lock_guard lock(handlerMutex);
    if (handler) {
      handler(MessageBoxRecord{text, caption, owner != nullptr});
      return;
    }
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    showOnUiThread(owner, text, caption);
  } else {
    QMetaObject::invokeMethod(
        app, [&] { showOnUiThread(owner, text, caption); }, Qt::BlockingQueuedConnection);
  }
}

}  // namespace zozava::platform
