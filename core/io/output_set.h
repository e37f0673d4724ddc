// A run's files written as one set: each staged complete in a temporary beside its target,
// then all renamed in one final step under a lock on their folders, undone if a rename fails.
// The batch runner, the validation and the desktop's Export write through it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zozava {

// Why a set could not be written: the file (its index in the order of `add`), "PATH: REASON",
// and the errno behind it (EPIPE for a reader of the standard output that went away; EINTR
// for a set abandoned on SIGINT, SIGTERM or SIGHUP).
struct OutputSetFailure {
  std::size_t file = 0;
  std::string text;
  int error = 0;
};

// The prefix of every temporary the program leaves beside a target while it writes; a
// temporary is `.zozava-HOST-PID-N.tmp`, a kept old file `.zozava-HOST-PID-N.old`.
inline constexpr const char* kTemporaryPrefix = ".zozava-";

// Between the first `add` and the end of `commit` (or the set's end), SIGINT, SIGTERM and
// SIGHUP are held: one that arrives while files are staged abandons the set, removing its
// temporaries; one that arrives during the renames lets them finish. Either way the signal
// then takes effect as it would have. Only one set is written at a time in a process.
class OutputSet {
 public:
  // `standardOutput`: where "-" goes; null for the process's standard output (written through
  // its file descriptor, so that a closed pipe is told from a full device).
  explicit OutputSet(std::ostream* standardOutput = nullptr);
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Stages `bytes` for `path`: a regular file or a new path is written complete to a
  // temporary in its target's folder (links followed) and flushed to the disk; a device, a
  // FIFO or "-" is kept to be written after every file is in place. The first file staged in
  // a folder removes the temporaries there of this machine's processes that are gone.
  std::optional<OutputSetFailure> add(const std::string& path, std::string bytes);

  // The final step: waits for the lock on every folder of the set (another run of the
  // program writing there finishes its step first; `onWait` is told the folder), renames
  // every temporary over its target, then writes the devices, the FIFOs and the standard
  // output in the order they were added. A rename that fails puts back every file already
  // replaced. Nothing is written after a failure, nor twice.
  std::optional<OutputSetFailure> commit(
      const std::function<void(const std::string& folder)>& onWait = {});

 private:
  struct Staged {
    std::string path;       // as given
    std::string target;     // the file a rename replaces (links followed)
    std::string temporary;  // the staged file, until it is renamed
    std::string bytes;      // for a direct write
    bool existed = false;   // the target was a regular file before
    bool direct = false;    // a device, a FIFO or "-": written after the renames
  };
  std::optional<OutputSetFailure> failure(std::size_t index, const std::string& path, int error);
  void removeTemporaries();
  std::optional<OutputSetFailure> writeDirect(std::size_t index);

  std::ostream* standardOutput_;
  std::vector<Staged> files_;
  std::vector<std::string> cleanedFolders_;
  bool holdingSignals_ = false;
  bool committed_ = false;
};

// Whether `name` (a file name, no folder) is a temporary of the program that a process on
// `host` with this `pid` made: the rule by which stale ones are found.
bool isTemporaryOf(const std::string& name, const std::string& host, pid_t& pid);

// This machine's name as the temporaries carry it ("-" and "/" replaced), so that folders
// shared between machines keep each machine's temporaries apart.
std::string temporaryHostName();

}  // namespace zozava
