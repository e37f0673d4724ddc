// A small technical sketch in the style of a drawing on squared paper: a closed box with
// its driver in the top baffle, cut along the axis, so the user sees which half to draw.
#include "dialogs/enclosure_rules_picture.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace zozava::app {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 250;
// The axis corner of the sketch: where z and r meet.
constexpr int kAxisX = 34;
constexpr int kFloorY = 176;
// The drawn enclosure, in picture pixels.
constexpr int kBoxRight = 128;
constexpr int kBoxTop = 56;
constexpr int kWall = 9;
constexpr int kDriverEnd = 92;  // the driver runs from the axis to here
constexpr double kArrowLength = 7.0;
constexpr double kArrowHalfAngle = 0.45;  // radians

void arrowHead(QPainter& p, QPointF tip, double angle) {
  const QPointF a = tip - QPointF(kArrowLength * std::cos(angle - kArrowHalfAngle),
                                  kArrowLength * std::sin(angle - kArrowHalfAngle));
  const QPointF b = tip - QPointF(kArrowLength * std::cos(angle + kArrowHalfAngle),
                                  kArrowLength * std::sin(angle + kArrowHalfAngle));
  p.drawPolygon(QPolygonF({tip, a, b}));
}

// A measure line with arrow heads at both ends and a text beside it.
void dimension(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  arrowHead(p, to, angle);
  arrowHead(p, from, angle + M_PI);
}

}  // namespace

QImage drawEnclosureRulesPicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont small = p.font();
  small.setPixelSize(11);
  p.setFont(small);

  // Walls: bottom, outer side and the top baffle around the driver opening.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(kAxisX, kFloorY - kWall, kBoxRight - kAxisX, kWall);
  p.drawRect(kBoxRight - kWall, kBoxTop, kWall, kFloorY - kBoxTop);
  p.drawRect(kDriverEnd, kBoxTop, kBoxRight - kDriverEnd, kWall);

  // The driver: one red pixel row from the axis to the baffle.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.drawLine(kAxisX, kBoxTop + kWall / 2, kDriverEnd, kBoxTop + kWall / 2);
  p.drawText(QPointF(kAxisX + 8, kBoxTop - 6), QStringLiteral("driver"));
  p.setRenderHint(QPainter::Antialiasing);

  // Axes: z up the left edge, r along the bottom.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::black);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawLine(kAxisX, kFloorY, kAxisX, 14);
  p.drawLine(kAxisX, kFloorY, kWidth - 18, kFloorY);
  p.setRenderHint(QPainter::Antialiasing);
  arrowHead(p, QPointF(kAxisX, 12), -M_PI / 2);
  p.drawText(QPointF(kAxisX - 14, 20), QStringLiteral("z"));
  arrowHead(p, QPointF(kWidth - 16, kFloorY), 0.0);
  p.drawText(QPointF(kWidth - 14, kFloorY + 4), QStringLiteral("r"));

  // The rotation around the axis, at its foot: an open ellipse with an arrow at its end.
  p.setBrush(Qt::NoBrush);
  const QRectF turn(kAxisX - 16, kFloorY + 6, 32, 12);
  p.drawArc(turn, 200 * 16, 300 * 16);
  p.setBrush(Qt::black);
  const double end = (200.0 + 300.0) * M_PI / 180.0;
  const QPointF tip(turn.center().x() + 16 * std::cos(end), turn.center().y() - 6 * std::sin(end));
  arrowHead(p, tip, M_PI);

  // Image width along r, under the floor; image height along z, right of the box.
  const double widthY = kFloorY + 30;
  p.drawLine(QPointF(kBoxRight, kFloorY + 2), QPointF(kBoxRight, widthY + 4));
  dimension(p, QPointF(kAxisX, widthY), QPointF(kBoxRight, widthY));
  p.drawText(QRectF(kAxisX, widthY + 1, kBoxRight - kAxisX, 14), Qt::AlignCenter,
             QStringLiteral("image width"));
  const double heightX = kBoxRight + 18;
  p.drawLine(QPointF(kBoxRight + 2, kBoxTop), QPointF(heightX + 4, kBoxTop));
  dimension(p, QPointF(heightX, kFloorY), QPointF(heightX, kBoxTop));
  p.save();
  p.translate(heightX + 14, (kFloorY + kBoxTop) / 2.0);
  p.rotate(-90);
  p.drawText(QRectF(-50, -8, 100, 14), Qt::AlignCenter, QStringLiteral("image height"));
  p.restore();

  // The caption under the sketch.
  p.drawText(QRectF(0, kHeight - 18, kWidth, 14), Qt::AlignCenter,
             QStringLiteral("This is your drawing (BMP file)"));
  return image;
}

}  // namespace zozava::app
