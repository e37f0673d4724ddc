// Helpers of the dialog GUI tests: finding controls by control number, recording message
// boxes, and comparing whole settings records.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <vector>

#include "dialogs/dialog_parts.h"
#include "platform/message_box.h"
#include "settings/model_settings.h"

namespace zozava::app::test {

template <class Widget = QWidget>
Widget* control(QWidget& dialog, int number) {
  return dialog.findChild<Widget*>(controlName(number));
}

inline QLineEdit* field(QWidget& dialog, int number) {
  return control<QLineEdit>(dialog, number);
}

inline std::string text(QWidget& dialog, int number) {
  QLineEdit* edit = field(dialog, number);
  return edit ? edit->text().toStdString() : std::string("<no field>");
}

inline void setText(QWidget& dialog, int number, const char* value) {
  QLineEdit* edit = field(dialog, number);
  ASSERT_NE(edit, nullptr) << number;
  edit->setText(QString::fromUtf8(value));
}

inline void click(QWidget& dialog, int number) {
  QPushButton* button = control<QPushButton>(dialog, number);
  ASSERT_NE(button, nullptr) << number;
  button->click();
}

// Every byte of the record: the settings are plain 32-bit words, so two records with the
// same bytes hold the same values (undefined values included).
inline std::vector<unsigned char> bytesOf(const ModelSettings& s) {
  std::vector<unsigned char> bytes(sizeof s);
  std::memcpy(bytes.data(), static_cast<const void*>(&s), sizeof s);
  return bytes;
}

// Records every message box for the life of the fixture.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    platform::setMessageBoxHandler(
        [this](const platform::MessageBoxRecord& r) { boxes.push_back(r); });
  }
  ~MessageBoxRecorder() { platform::setMessageBoxHandler(nullptr); }
  std::vector<platform::MessageBoxRecord> boxes;
};

}  // namespace zozava::app::test
