// A stand-in for the screen's side effects in tests and tools: logs every text drawn on a
// client area (position, text, colours), every erase, every message box, every file chooser
// shown and every web address opened, in order, from whichever thread they come.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "display/text_item.h"
#include "platform/client_area.h"
#include "platform/file_chooser.h"
#include "platform/message_box.h"

namespace zozava::platform {

struct ChooserRecord {
  FileChooserRequest request;
  FileChooserState stateAtStart;  // the buffers as the chooser started from them
};

class RecordingBackend final : public ClientAreaObserver {
 public:
  enum class EventKind { kText, kErase, kMessageBox, kChooser, kWebAddress };
  struct Event {
    EventKind kind;
    std::size_t index;  // into the log of that kind
  };

  // Replaces message boxes, file choosers and web addresses for the backend's lifetime.
  RecordingBackend();
  ~RecordingBackend() override;
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  // Also logs the texts and erases of `area` (until the backend or the area is destroyed).
  void watch(ClientArea& area);

  // Answers for the next choosers, in order: a path, or nothing for Cancel. A chooser with no
  // answer left is cancelled.
  void answerChoosers(std::vector<std::optional<std::string>> answers);

  std::vector<TextItem> texts() const;
  std::vector<MessageBoxRecord> messageBoxes() const;
  std::vector<ChooserRecord> choosers() const;
  std::vector<std::string> webAddresses() const;
  std::vector<Event> events() const;
  int erases() const;
  void clear();

  void textDrawn(const TextItem& item) override;
  void erased() override;
  void areaDestroyed() override;

 private:
  mutable std::mutex mutex_;
  ClientArea* area_ = nullptr;
  std::vector<TextItem> texts_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<ChooserRecord> choosers_;
  std::vector<std::string> addresses_;
  std::vector<Event> events_;
  std::deque<std::optional<std::string>> answers_;
  int erases_ = 0;
};

}  // namespace zozava::platform
