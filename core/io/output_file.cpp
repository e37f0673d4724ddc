// The temporary file is a sibling of the target so that the rename stays within one file
// system and is atomic: a reader sees the old file or the new one, never a mix. Devices and
// FIFOs are never renamed over (CI runs as root, where a rename would replace /dev/null).
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace zozava {
namespace {

constexpr int kTemporaryAttempts = 100;
constexpr int kLinkLimit = 40;  // as the kernel's own limit on links in one lookup

std::optional<std::string> failure(const std::string& path, int error) {
  return path + ": cannot write the file (" + std::strerror(error) + ")";
}

// A short name of fixed length, so that it fits wherever the target's name fits.
std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".zozava-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Opens a new temporary file in `folder`; -1 with errno set when none can be made. Mode 0666
// as the umask leaves it, as an ordinary new file would have.
int openTemporary(const std::filesystem::path& folder, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    name = (folder / temporaryName()).string();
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

std::optional<std::string> writeDirectly(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failure(path, errno);
  const bool written = writeAll(fd, bytes);
  const int error = errno;
  if (::close(fd) != 0 && written) return failure(path, errno);
  if (!written) return failure(path, error);
  return std::nullopt;
}

// The message for a folder that cannot take a new file.
std::optional<std::string> folderFailure(const std::string& path,
                                         const std::filesystem::path& folder, int error) {
  std::error_code ec;
  if (error == ENOENT && !std::filesystem::is_directory(folder, ec)) {
    return path + ": the folder " + folder.string() + " does not exist";
  }
  return failure(path, error);
}

}  // namespace

std::filesystem::path outputTarget(const std::string& path) {
  std::filesystem::path target = path;
  std::error_code ec;
  for (int i = 0; i < kLinkLimit && std::filesystem::is_symlink(target, ec); ++i) {
    const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes,
                                           std::ostream* standardOutput) {
  if (path == kStandardOutputName) {
    std::ostream& out = standardOutput != nullptr ? *standardOutput : std::cout;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return path + ": cannot write the standard output";
    return std::nullopt;
  }
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return path + ": is a folder";
  if (exists && !S_ISREG(existing.st_mode)) return writeDirectly(path, bytes);
  // A link is followed so that the rename replaces the file it names, not the link.
  const std::filesystem::path target = outputTarget(path);
  const std::filesystem::path folder = folderOf(target);
  std::string temporary;
  const int fd = openTemporary(folder, temporary);
  if (fd < 0) return folderFailure(path, folder, errno);
  if (exists) ::fchmod(fd, existing.st_mode & 07777);  // the old file's permissions carry over
  // On the disk before the rename: a crash then leaves the old file or the whole new one, and a
  // file system that reports its errors only here (NFS, a full disk) fails the write.
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return failure(path, error);
  }
  return std::nullopt;
}

std::optional<std::string> outputFileProblem(const std::string& path) {
  if (path == kStandardOutputName) return std::nullopt;
  struct stat existing {};
  const std::filesystem::path target = outputTarget(path);
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return path + ": is a folder";
    if (::access(path.c_str(), W_OK) != 0) return failure(path, errno);
    if (!S_ISREG(existing.st_mode)) return std::nullopt;
  } else if (errno != ENOENT) {
    return failure(path, errno);  // e.g. a name too long, or a file where a folder should be
  }
  const std::filesystem::path folder = folderOf(target);
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && target.filename().string().size() > static_cast<std::size_t>(nameMax)) {
    return failure(path, ENAMETOOLONG);
  }
  std::string temporary;
  const int fd = openTemporary(folder, temporary);
  if (fd < 0) return folderFailure(path, folder, errno);
  ::close(fd);
  ::unlink(temporary.c_str());
  return std::nullopt;
}

}  // namespace zozava
