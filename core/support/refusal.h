// A message the system shows to the user as a box with one OK button: the core returns it,
// the front end shows it (a message box on the desktop, "CAPTION: TEXT" on stderr in batch).
#pragma once

#include <string>

namespace zozava {

struct Refusal {
  std::string caption;
  std::string text;
};

}  // namespace zozava
