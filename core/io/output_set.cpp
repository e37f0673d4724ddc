// A set is all or nothing for its regular files: every temporary is complete and on the disk
// before the first rename, the renames happen in one step with the signals that would cut it
// held, and an old file is kept under a second name (a hard link, so its readers never see it
// missing) until the step has succeeded. Devices, FIFOs and the standard output cannot be
// taken back, so they come last: a reader of a pipe that goes away loses no file.
#include "io/output_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "io/output_file.h"
#include "io/temporary_files.h"

namespace zozava {
namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kHeldSignalCount = sizeof(kHeldSignals) / sizeof(kHeldSignals[0]);
constexpr int kTemporaryAttempts = 100;
constexpr std::size_t kMaxHostChars = 64;
constexpr std::chrono::milliseconds kLockPoll{20};
constexpr const char* kTemporaryEnding = ".tmp";
constexpr const char* kKeptEnding = ".old";

// The signal that came while a set was written, 0 when none: set by the handler, read by the
// writer. A lock-free atomic is what a handler may touch.
std::atomic<int> heldSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction previousActions[kHeldSignalCount];
bool replaced[kHeldSignalCount];

extern "C" void holdSignal(int signal) {
  heldSignal.store(signal);
}

void holdSignals() {
  heldSignal.store(0);
  for (std::size_t i = 0; i < kHeldSignalCount; ++i) {
    replaced[i] = false;
    struct sigaction current {};
    if (::sigaction(kHeldSignals[i], nullptr, &current) != 0) continue;
    // A signal the process ignores (nohup's SIGHUP) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction hold {};
    hold.sa_handler = holdSignal;
    hold.sa_flags = SA_RESTART;
    ::sigemptyset(&hold.sa_mask);
    replaced[i] = ::sigaction(kHeldSignals[i], &hold, &previousActions[i]) == 0;
  }
}

// Puts the handlers back, then lets a held signal do what it would have done.
void releaseSignals() {
  for (std::size_t i = 0; i < kHeldSignalCount; ++i) {
    if (replaced[i]) ::sigaction(kHeldSignals[i], &previousActions[i], nullptr);
  }
  if (const int signal = heldSignal.exchange(0); signal != 0) ::raise(signal);
}

bool interrupted() {
  return heldSignal.load() != 0;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the temporaries in `folder` whose process on this machine is gone: a run killed
// while it wrote (SIGKILL, a power cut) leaves them, and nothing else ever would.
void removeStaleTemporaries(const std::filesystem::path& folder) {
  const std::string host = temporaryHostName();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    pid_t pid = 0;
    if (!isTemporaryOf(name, host, pid) || pid == ::getpid()) continue;
    // EPERM: the process exists under another user; only ESRCH says it is gone.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());
  }
}

// A folder's lock, held for the final step: flock on the folder itself, so that no lock file
// is ever left behind. A file system without flock on folders (some network ones) gets none.
struct FolderLock {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string folder;
};

}  // namespace

namespace detail {

std::filesystem::path folderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string temporaryName(std::string_view ending) {
  static std::atomic<unsigned> counter{0};
  return std::string(kTemporaryPrefix) + temporaryHostName() + "-" + std::to_string(::getpid()) +
         "-" + std::to_string(counter++) + std::string(ending);
}

int openTemporary(const std::filesystem::path& folder, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    name = (folder / temporaryName(kTemporaryEnding)).string();
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // Mode 0666 as the umask leaves it, as an ordinary new file would have.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace detail

std::string temporaryHostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  std::string host(name, std::min(std::strlen(name), kMaxHostChars));
  std::replace(host.begin(), host.end(), '/', '_');
  return host;
}

bool isTemporaryOf(const std::string& name, const std::string& host, pid_t& pid) {
  const std::string prefix = std::string(kTemporaryPrefix) + host + "-";
  if (name.rfind(prefix, 0) != 0) return false;
  std::string_view rest(name);
  rest.remove_prefix(prefix.size());
  const std::size_t endingSize = std::strlen(kTemporaryEnding);
  if (rest.size() <= endingSize) return false;
  const std::string_view ending = rest.substr(rest.size() - endingSize);
  if (ending != kTemporaryEnding && ending != kKeptEnding) return false;
  rest.remove_suffix(endingSize);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view pidText = rest.substr(0, dash), counter = rest.substr(dash + 1);
  if (!allDigits(pidText) || !allDigits(counter) || pidText.size() > 9) return false;
  pid = static_cast<pid_t>(std::stol(std::string(pidText)));
  return pid > 0;
}

OutputSet::OutputSet(std::ostream* standardOutput) : standardOutput_(standardOutput) {}

OutputSet::~OutputSet() {
  removeTemporaries();
  if (holdingSignals_) releaseSignals();
}

std::optional<OutputSetFailure> OutputSet::failure(std::size_t index, const std::string& path,
                                                   int error) {
  removeTemporaries();
  const std::string reason = error == EINTR ? "interrupted" : std::strerror(error);
  if (path == kStandardOutputName) {
    return OutputSetFailure{index, path + ": cannot write the standard output (" + reason + ")",
                            error};
  }
  return OutputSetFailure{index, path + ": cannot write the file (" + reason + ")", error};
}

void OutputSet::removeTemporaries() {
  if (committed_) return;
  for (const Staged& f : files_) {
    if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
  }
  committed_ = true;  // an abandoned set writes nothing more
}

std::optional<OutputSetFailure> OutputSet::add(const std::string& path, std::string bytes) {
  const std::size_t index = files_.size();
  if (committed_) return failure(index, path, EINVAL);
  if (!holdingSignals_) {
    holdSignals();
    holdingSignals_ = true;
  }
  if (interrupted()) return failure(index, path, EINTR);
  Staged f;
  f.path = path;
  if (path == kStandardOutputName) {
    f.bytes = std::move(bytes);
    f.direct = true;
    files_.push_back(std::move(f));
    return std::nullopt;
  }
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    removeTemporaries();
    return OutputSetFailure{index, path + ": is a folder", EISDIR};
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    f.target = path;
    f.bytes = std::move(bytes);
    f.direct = true;
    files_.push_back(std::move(f));
    return std::nullopt;
  }
  // A link is followed so that the rename replaces the file it names, not the link.
  f.target = outputTarget(path).string();
  f.existed = exists;
  const std::filesystem::path folder = detail::folderOf(f.target);
  const std::string folderName = folder.string();
  if (std::find(cleanedFolders_.begin(), cleanedFolders_.end(), folderName) ==
      cleanedFolders_.end()) {
    removeStaleTemporaries(folder);
    cleanedFolders_.push_back(folderName);
  }
  const int fd = detail::openTemporary(folder, f.temporary);
  if (fd < 0) {
    const int error = errno;
    f.temporary.clear();
    std::error_code ec;
    if (error == ENOENT && !std::filesystem::is_directory(folder, ec)) {
      removeTemporaries();
      return OutputSetFailure{index, path + ": the folder " + folderName + " does not exist",
                              error};
    }
    return failure(index, path, error);
  }
  files_.push_back(f);  // its temporary is the set's from here on, whatever follows
  if (exists) ::fchmod(fd, existing.st_mode & 07777);  // the old file's permissions carry over
  // On the disk before any rename: a crash then leaves the old file or the whole new one, and
  // a file system that reports its errors only here (NFS, a full disk) fails the set.
  bool written = detail::writeAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return failure(index, path, error);
  if (interrupted()) return failure(index, path, EINTR);
  return std::nullopt;
}

std::optional<OutputSetFailure> OutputSet::writeDirect(std::size_t index) {
  const Staged& f = files_[index];
  if (f.path == kStandardOutputName) {
    if (standardOutput_ != nullptr) {
      standardOutput_->write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
      standardOutput_->flush();
      if (!*standardOutput_) return failure(index, f.path, EIO);
      return std::nullopt;
    }
    std::cout.flush();
    if (!detail::writeAll(STDOUT_FILENO, f.bytes)) return failure(index, f.path, errno);
    return std::nullopt;
  }
  const int fd = ::open(f.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failure(index, f.path, errno);
  const bool written = detail::writeAll(fd, f.bytes);
  const int error = errno;
  if (::close(fd) != 0 && written) return failure(index, f.path, errno);
  if (!written) return failure(index, f.path, error);
  return std::nullopt;
}

std::optional<OutputSetFailure> OutputSet::commit(
    const std::function<void(const std::string& folder)>& onWait) {
  if (committed_) return failure(files_.size(), "", EINVAL);
  // The folders' locks, taken in one order (device, inode) so that two runs never wait for
  // each other.
  std::vector<FolderLock> locks;
  for (const Staged& f : files_) {
    if (f.temporary.empty()) continue;
    FolderLock lock;
    lock.folder = detail::folderOf(f.target).string();
    struct stat st {};
    if (::stat(lock.folder.c_str(), &st) != 0) continue;
    lock.device = st.st_dev;
    lock.inode = st.st_ino;
    const bool known = std::any_of(locks.begin(), locks.end(), [&](const FolderLock& l) {
      return l.device == lock.device && l.inode == lock.inode;
    });
    if (!known) locks.push_back(lock);
  }
  std::sort(locks.begin(), locks.end(), [](const FolderLock& a, const FolderLock& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  auto unlockAll = [&locks] {
    for (FolderLock& l : locks) {
      if (l.fd >= 0) ::close(l.fd);  // closing the descriptor drops its flock
      l.fd = -1;
    }
  };
  for (FolderLock& l : locks) {
    l.fd = ::open(l.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l.fd < 0) continue;
    bool told = false;
    while (::flock(l.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) break;  // no flock here: go on without
      if (interrupted()) {
        unlockAll();
        return failure(0, files_.empty() ? "" : files_.front().path, EINTR);
      }
      if (!told && onWait) onWait(l.folder);
      told = true;
      std::this_thread::sleep_for(kLockPoll);
    }
  }
  // The renames: from here the set is finished even when a signal comes.
  std::vector<std::string> kept(files_.size());
  std::size_t done = 0;
  std::optional<OutputSetFailure> failed;
  for (; done < files_.size(); ++done) {
    const Staged& f = files_[done];
    if (f.temporary.empty()) continue;
    if (f.existed) {
      const std::string name =
          (detail::folderOf(f.target) / detail::temporaryName(kKeptEnding)).string();
      if (::link(f.target.c_str(), name.c_str()) == 0) kept[done] = name;
    }
    if (::rename(f.temporary.c_str(), f.target.c_str()) != 0) {
      failed = failure(done, f.path, errno);
      break;
    }
  }
  if (failed) {
    // Back to the old set: each file replaced gets its old content, each new one goes.
    for (std::size_t i = done; i-- > 0;) {
      const Staged& f = files_[i];
      if (f.temporary.empty()) continue;
      if (!kept[i].empty()) {
        ::rename(kept[i].c_str(), f.target.c_str());
        kept[i].clear();
      } else if (!f.existed) {
        ::unlink(f.target.c_str());
      }
    }
  }
  for (const std::string& name : kept) {
    if (!name.empty()) ::unlink(name.c_str());
  }
  // The renames on the disk before the lock goes: the next run's step comes after this one.
  for (const FolderLock& l : locks) {
    if (l.fd >= 0) ::fsync(l.fd);
  }
  unlockAll();
  if (failed) return failed;
  for (Staged& f : files_) f.temporary.clear();
  committed_ = true;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i].direct) continue;
    if (std::optional<OutputSetFailure> f = writeDirect(i)) return f;
  }
  return std::nullopt;
}

}  // namespace zozava
