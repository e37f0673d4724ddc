// The menu bar's look over the application's style: a title that has the keyboard focus (Alt,
// then the arrows) is drawn highlighted as an open one is, so that the keyboard user sees
// where the focus stands. Everything else, sizes included, is the style's own. Used by the
// main window.
#pragma once

class QMenuBar;

namespace zozava::platform {

// Gives `bar` the style; the style belongs to the bar and goes with it.
void highlightFocusedMenuTitles(QMenuBar& bar);

}  // namespace zozava::platform
