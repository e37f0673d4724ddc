// A proxy of the application's style that draws the keyboard-focused menu title as selected.
#include "platform/menu_bar_style.h"

#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace zozava::platform {
namespace {

class FocusedTitleStyle final : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Some styles fill a title only while its popup is open (selected and sunken); a title
    // reached with the keyboard is selected in a bar that has the focus.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
        (option->state & State_Selected)) {
      QStyleOptionMenuItem focused(*item);
      focused.state |= State_Sunken;
      QProxyStyle::drawControl(element, &focused, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

void highlightFocusedMenuTitles(QMenuBar& bar) {
  auto* style = new FocusedTitleStyle;
  style->setParent(&bar);
  bar.setStyle(style);
}

}  // namespace zozava::platform
