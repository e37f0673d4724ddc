// The worker's side of the window traffic.
#include "desktop_run_host.h"

#include "platform/message_box.h"
#include "support/colours.h"

namespace zozava::app {

RunObserver* DesktopRunHost::observer() {
  const std::vector<RunObserver*>& list = observers_.observers();
  if (list.empty()) return nullptr;
  return list.size() == 1 ? list.front() : &observers_;
}

void DesktopRunHost::eraseAndUpdate() {
  calls_.call([this] { window_.eraseAndPaint(); });
}

void DesktopRunHost::sendRepaint() {
  calls_.call([this] { window_.repaintViews(); });
}

// Drawn at once from the worker's thread, as through its own drawing context; the text is
// presented with the next repaint, which follows within one time step, or when the run ends.
void DesktopRunHost::drawStatusText(int x, int y, std::string_view text) {
  area_.drawText(x, y, text, kBlack, kWindowGrey);
}

void DesktopRunHost::showMessage(const Refusal& message, bool ownedByMainWindow) {
  calls_.call([&] {
    window_.presentDrawn();
    platform::showMessageBox(ownedByMainWindow ? window_.messageOwner() : nullptr, message.text,
                             message.caption);
  });
}

}  // namespace zozava::app
