// Presenting the retained client area.
#include "client_area_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace zozava::platform {

ClientAreaWidget::ClientAreaWidget(ClientArea& area, QWidget* parent)
    : QWidget(parent), area_(area) {
  // Every pixel comes from the area; Qt need not clear anything first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void ClientAreaWidget::presentNow() {
  const QRect dirty = area_.takeDirty();
  if (!dirty.isEmpty()) repaint(dirty);
}

void ClientAreaWidget::presentLater() {
  const QRect dirty = area_.takeDirty();
  if (!dirty.isEmpty()) update(dirty);
}

void ClientAreaWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  area_.present(painter, event->rect());
}

void ClientAreaWidget::resizeEvent(QResizeEvent* event) {
  area_.resize(event->size().width(), event->size().height());
  if (erasedHandler_) erasedHandler_();
  presentLater();
}

}  // namespace zozava::platform
