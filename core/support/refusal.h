// A message the system shows to the user as a box with one OK button: the core returns it,
// the front end shows it (a message box on the desktop, "CAPTION: TEXT" on stderr in batch).
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zozava {

// The caption of every box that tells the user why something was refused.
inline constexpr std::string_view kErrorCaption = "Error";

struct Refusal {
  std::string caption;
  std::string text;
};

// A refusal under the usual caption.
inline Refusal makeRefusal(std::string text) {
  return Refusal{std::string(kErrorCaption), std::move(text)};
}

}  // namespace zozava
