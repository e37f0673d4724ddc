// Qt message boxes; a call from another thread is carried to the window's thread and waited for.
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <mutex>

namespace zozava::platform {
namespace {
std::mutex handlerMutex;
MessageBoxHandler handler;

void showOnUiThread(QWidget* owner, const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, owner);
  box.exec();
}
}  // namespace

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
