// The recording backend: hooks into the platform's replaceable calls, one log under a mutex.
#include "recording_backend.h"

#include "platform/web_address.h"

namespace zozava::platform {

// The handlers capture this and sit in process-wide slots, so one backend should live at a time,
// and it must not move while they are installed.
RecordingBackend::RecordingBackend() {
  setMessageBoxHandler([this](const MessageBoxRecord& box) {
    std::lock_guard lock(mutex_);
    boxes_.push_back(box);
    // The entry was just appended, so its index is the new size less one: the third box gets 2.
    events_.push_back({EventKind::kMessageBox, boxes_.size() - 1});
  });
  setFileChooserHook([this](const FileChooserRequest& request, FileChooserState& state) {
    std::lock_guard lock(mutex_);
    choosers_.push_back({request, state});
    events_.push_back({EventKind::kChooser, choosers_.size() - 1});
    // Both returns must have the same type for the lambda's type to be deduced, hence the
    // spelled-out empty optional.
    if (answers_.empty()) return std::optional<std::string>();
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
  setWebAddressHook([this](const std::string& address) {
    std::lock_guard lock(mutex_);
    addresses_.push_back(address);
    events_.push_back({EventKind::kWebAddress, addresses_.size() - 1});
  });
}

RecordingBackend::~RecordingBackend() {
  // Null if nothing was watched or the area went first; otherwise the area must stop calling this
  // object before it dies.
  if (area_ != nullptr) area_->setObserver(nullptr);
  // This waits for a box being recorded, since showMessageBox runs the handler under the same
  // mutex.
  setMessageBoxHandler(nullptr);
  setFileChooserHook(nullptr);
  setWebAddressHook(nullptr);
}

// Called with the area locked, on the thread that destroys it; the backend's destructor and
// watch run on that thread too.
void RecordingBackend::areaDestroyed() {
  area_ = nullptr;
}

void RecordingBackend::watch(ClientArea& area) {
  area_ = &area;
  area.setObserver(this);
}

void RecordingBackend::answerChoosers(std::vector<std::optional<std::string>> answers) {
  std::lock_guard lock(mutex_);
  // Answers join those still queued, and clear() leaves them in place.
  for (auto& a : answers) answers_.push_back(std::move(a));
}

void RecordingBackend::textDrawn(const TextItem& item) {
  std::lock_guard lock(mutex_);
  texts_.push_back(item);
  events_.push_back({EventKind::kText, texts_.size() - 1});
}

void RecordingBackend::erased() {
  std::lock_guard lock(mutex_);
  // Erases carry no data, so the index is their running number: 0 for the first, 1 for the second.
  events_.push_back({EventKind::kErase, static_cast<std::size_t>(erases_)});
  ++erases_;
}

std::vector<TextItem> RecordingBackend::texts() const {
  // The copy is made under the lock, so the caller can read it while other threads go on logging.
  std::lock_guard lock(mutex_);
  return texts_;
}

std::vector<MessageBoxRecord> RecordingBackend::messageBoxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<ChooserRecord> RecordingBackend::choosers() const {
  std::lock_guard lock(mutex_);
  return choosers_;
}

std::vector<std::string> RecordingBackend::webAddresses() const {
  std::lock_guard lock(mutex_);
  return addresses_;
}

std::vector<RecordingBackend::Event> RecordingBackend::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

int RecordingBackend::erases() const {
  std::lock_guard lock(mutex_);
  return erases_;
}

void RecordingBackend::clear() {
  std::lock_guard lock(mutex_);
  texts_.clear();
  boxes_.clear();
  choosers_.clear();
  addresses_.clear();
  // Events hold indices into the logs above, so they must be emptied in the same locked step.
  events_.clear();
  erases_ = 0;
}

}  // namespace zozava::platform
