// The temporary file is a sibling of the target so that the rename stays within one file
// system and is atomic: a reader sees the old file or the new one, never a mix. Devices and
// FIFOs are never renamed over (CI runs as root, where a rename would replace /dev/null).
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "io/output_set.h"
#include "io/temporary_files.h"

namespace zozava {
namespace {

constexpr int kLinkLimit = 40;  // as the kernel's own limit on links in one lookup

std::optional<std::string> failure(const std::string& path, int error) {
  return path + ": cannot write the file (" + std::strerror(error) + ")";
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
  OutputSet set(standardOutput != nullptr ? standardOutput : &std::cout);
  std::optional<OutputSetFailure> failed = set.add(path, std::string(bytes));
  if (!failed) failed = set.commit();
  if (failed) return failed->text;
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
  const std::filesystem::path folder = detail::folderOf(target);
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && target.filename().string().size() > static_cast<std::size_t>(nameMax)) {
    return failure(path, ENAMETOOLONG);
  }
  std::string temporary;
  const int fd = detail::openTemporary(folder, temporary);
  if (fd < 0) return folderFailure(path, folder, errno);
  ::close(fd);
  ::unlink(temporary.c_str());
  return std::nullopt;
}

std::optional<std::string> outputNameProblem(const std::string& path) {
  const std::filesystem::path target = outputTarget(path);
  const std::filesystem::path folder = detail::folderOf(target);
  const std::string temporary = (folder / detail::temporaryName(".tmp")).string();
  if (path.size() >= PATH_MAX || target.string().size() >= PATH_MAX ||
      temporary.size() >= PATH_MAX) {
    return failure(path, ENAMETOOLONG);
  }
  std::error_code ec;
  std::filesystem::path existing = std::filesystem::absolute(folder, ec);
  while (!existing.empty() && existing != existing.parent_path() &&
         !std::filesystem::is_directory(existing, ec)) {
    existing = existing.parent_path();
  }
  long nameMax = ::pathconf(existing.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  if (target.filename().string().size() > static_cast<std::size_t>(nameMax)) {
    return failure(path, ENAMETOOLONG);
  }
  return std::nullopt;
}

}  // namespace zozava
