// Message boxes with a text, a caption and a single OK button, callable from any thread: a
// call from the simulation worker waits until the box has been closed on the window's thread.
// Tests replace the box by a handler that records it.
#pragma once

#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace zozava::platform {

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  bool owned = false;  // shown over an owner window (false: a box with no owner)
  friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
};

// owner may be null (a box with no owner window).
void showMessageBox(QWidget* owner, const std::string& text, const std::string& caption);

// Widens `box` so that its title bar shows the whole caption: a box sizes itself to its text
// alone, and a short text under a long caption ("ERROR" under the sentence that says what
// went wrong) would cut the caption off. A caption wider than the screen is repeated at the
// head of the text instead.
void fitCaption(QMessageBox& box);

// Replaces every box by `handler` (tests); an empty handler restores the real boxes.
using MessageBoxHandler = std::function<void(const MessageBoxRecord&)>;
void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace zozava::platform
