// The pieces both writers of output files share: the temporaries' names, opening one beside a
// target, a whole write. Internal to io/: output_file.cpp and output_set.cpp use it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zozava::detail {

// The folder a target's temporary goes into: its own, "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& target);

// A new temporary's name (no folder), `.zozava-HOST-PID-N` + `ending` (".tmp" or ".old").
std::string temporaryName(std::string_view ending);

// Opens a new temporary file in `folder`, its path in `name`; -1 with errno set when none can
// be made (ENAMETOOLONG when its path would not fit PATH_MAX).
int openTemporary(const std::filesystem::path& folder, std::string& name);

// Writes all of `bytes` to `fd`, resuming after a signal; false with errno set.
bool writeAll(int fd, std::string_view bytes);

}  // namespace zozava::detail
