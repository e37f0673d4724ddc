// The real message box on the offscreen platform: a long caption over a short text is shown
// whole, the box widened to it, or repeated in the text when no screen is wide enough.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>

#include "platform/message_box.h"

namespace zozava::platform {
namespace {

TEST(MessageBoxTest, TheWholeCaptionIsShown) {
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  // The caption the run gives when the drawing has no driver line, over a text of one word.
  const QString caption = QStringLiteral("Driver (in red color) is not found in the BMP image");
  QMessageBox box(QMessageBox::NoIcon, caption, QStringLiteral("ERROR"), QMessageBox::Ok);
  fitCaption(box);
  box.show();
  QCoreApplication::processEvents();
  EXPECT_GE(box.width(), metrics.horizontalAdvance(caption));
  EXPECT_EQ(box.text(), QStringLiteral("ERROR"));
  box.close();

  // Wider than the screen: the text begins with it.
  QString endless = caption;
  while (metrics.horizontalAdvance(endless) < 4 * box.screen()->availableGeometry().width()) {
    endless += QStringLiteral(" and more");
  }
  QMessageBox wide(QMessageBox::NoIcon, endless, QStringLiteral("ERROR"), QMessageBox::Ok);
  fitCaption(wide);
  EXPECT_EQ(wide.text(), endless + QStringLiteral("\n\nERROR"));
}

}  // namespace
}  // namespace zozava::platform
