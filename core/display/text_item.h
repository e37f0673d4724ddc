// A text to draw at a top-left position with a foreground and an opaque background colour:
// what paintViews draws for the labels, and what the recording backend logs.
#pragma once

#include <string>

#include "support/colours.h"

namespace zozava {

struct TextItem {
  int x = 0;
  int y = 0;
  std::string text;
  Rgb foreground;
  Rgb background = kWindowGrey;
  friend bool operator==(const TextItem&, const TextItem&) = default;
};

}  // namespace zozava
