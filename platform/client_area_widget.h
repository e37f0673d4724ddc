// The widget that shows the retained client area: a paint only presents the area's pixels;
// a resize erases the area and lets the owner redraw it, as a resized window is erased.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/client_area.h"

namespace zozava::platform {

class ClientAreaWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit ClientAreaWidget(ClientArea& area, QWidget* parent = nullptr);

  // Run after every erase the widget makes (a resize, which includes the first show).
  void setErasedHandler(std::function<void()> handler) { erasedHandler_ = std::move(handler); }

  // Presents what was drawn since the last present and returns once it is painted.
  void presentNow();
  // The same, at the event loop's next paint.
  void presentLater();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ClientArea& area_;
  std::function<void()> erasedHandler_;
};

}  // namespace zozava::platform
