// A missing field is an empty edit control: it reads as 0, as the dialogs have always read it.
#include "settings/dialog_fields.h"

namespace zozava {

double readField(const FieldTexts& texts, int control) {
  const auto it = texts.find(control);
  return it == texts.end() ? 0.0 : readFieldNumber(it->second);
}

}  // namespace zozava
