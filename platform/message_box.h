// Message boxes with a text, a caption and a single OK button, callable from any thread: a
// call from the simulation worker waits until the box has been closed on the window's thread.
// Tests replace the box by a handler that records it.
#pragma once

#include <functional>
#include <string>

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

// Replaces every box by `handler` (tests); an empty handler restores the real boxes.
using MessageBoxHandler = std::function<void(const MessageBoxRecord&)>;
void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace zozava::platform
