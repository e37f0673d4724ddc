// Web addresses through QDesktopServices.
#include "web_address.h"

#include <QDesktopServices>
#include <QUrl>
#include <mutex>

namespace zozava::platform {
namespace {
std::mutex hookMutex;
std::function<void(const std::string&)> addressHook;
}  // namespace

void openWebAddress(const std::string& address) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(hookMutex);
    // Copied so that the hook runs unlocked and may itself call setWebAddressHook without
    // deadlock.
    hook = addressHook;
  }
  if (hook) {
    hook(address);
    return;
  }
  // Tested after the hook, so a replacement sees empty addresses too.
  if (address.empty()) return;
  // fromUserInput also accepts an address typed without a scheme.
  QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
}

void setWebAddressHook(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(hookMutex);
  addressHook = std::move(hook);
}

}  // namespace zozava::platform
