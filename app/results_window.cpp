// The results window's widgets: they paint what results_plot computes and hand it the mouse.
#include "app/results_window.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "display/far_field_pictures.h"
#include "support/number_text.h"

namespace zozava::app {
namespace {

// The length is passed along because a string_view need not end in a zero byte. The bytes are read
// as UTF-8, which the ohm and degree signs of the chart units need.
QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QColor colour(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// In pixels. The value labels end 6 pixels left of the frame, so they have 58 of the left margin's
// 64; the bottom margin takes two text lines, the tick labels and the axis caption.
constexpr int kLeftMargin = 64;
constexpr int kTopMargin = 28;
constexpr int kBottomMargin = 36;
constexpr int kLegendWidth = 360;
constexpr int kLegendGap = 14;
constexpr int kLegendSample = 34;
constexpr int kLegendLine = 15;
constexpr double kCurveWidth = 1.6;
// Qt gives wheel turns in eighths of a degree; 120 is the usual 15 degree notch.
constexpr double kWheelNotch = 120.0;
const QColor kMinorGrid(228, 228, 228);
const QColor kMajorGrid(180, 180, 180);
const QColor kFrameColour(0, 0, 0);
const QColor kCursorColour(90, 90, 90);

QPen curvePen(const CurveStyle& style) {
  QPen pen(colour(style.colour), kCurveWidth);
  if (!style.dash.empty()) {
    // Dash lengths count in pen widths: a dash of 4 is 4 x 1.6 = 6.4 pixels long. An empty pattern
    // is skipped, which leaves the pen solid.
    QList<qreal> dashes(style.dash.begin(), style.dash.end());
    pen.setDashPattern(dashes);
  }
  // QPen's default square cap would lengthen every dash by half a pen width at both ends and so
  // narrow the gaps by 1.6 pixels.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// The polar map as the batch runner draws it (bottom-up rows, blue-green-red).
QImage toQImage(const Image24& image) {
  QImage out(image.width, image.height, QImage::Format_RGB888);
  for (int y = 0; y < image.height; ++y) {
    // Row 0 is the bottom one and goes to the last scan line. The address is asked for per row
    // because QImage pads its rows to whole 32-bit words.
    uchar* line = out.scanLine(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.pixel(x, y);
      line[3 * x] = p[2];
      line[3 * x + 1] = p[1];
      line[3 * x + 2] = p[0];
    }
  }
  return out;
}

}  // namespace

ResultsPlot::ResultsPlot(Chart chart, const std::vector<ResultsRun>& runs, QWidget* parent)
    : QWidget(parent), chart_(std::move(chart)), runs_(runs) {
  // Reads the member, since the parameter has been moved from by now.
  view_.setFull(fittedRange(chart_));
  // Without tracking, Qt reports moves only while a button is held, and the cursor would not
  // follow a hovering mouse.
  setMouseTracking(true);
  setMinimumSize(kLeftMargin + kLegendWidth + 200, kTopMargin + kBottomMargin + 150);
}

// Worked out from the current size at each call, so painting and mouse handling share one mapping.
// A widget 1000 pixels wide leaves 1000 - 64 - 360 - 14 = 562 for the plot; the floor of 50 keeps
// the divisions in mouseMoveEvent away from zero.
PlotRect ResultsPlot::plotRect() const {
  const double w = std::max(50, width() - kLeftMargin - kLegendWidth - kLegendGap);
  const double h = std::max(50, height() - kTopMargin - kBottomMargin);
  return {static_cast<double>(kLeftMargin), static_cast<double>(kTopMargin), w, h};
}

void ResultsPlot::setCursorFrequency(std::optional<double> hz) {
  cursor_ = hz;
  update();
}

std::string ResultsPlot::readout() const {
  return cursor_ ? cursorText(chart_, runs_, *cursor_) : std::string();
}

void ResultsPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const PlotRect pr = plotRect();
  const PlotRange& r = view_.visible();
  const QRectF frame(pr.left, pr.top, pr.width, pr.height);
  const QFontMetrics metrics = p.fontMetrics();

  // The grid and its labels.
  for (const AxisTick& t : frequencyTicks(r.fLo, r.fHi)) {
    const double x = xOfFrequency(t.value, r, pr);
    p.setPen(t.major ? kMajorGrid : kMinorGrid);
    p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    if (!t.label.empty()) {
      const QString label = text(t.label);
      p.setPen(Qt::black);
      p.drawText(
          QPointF(x - metrics.horizontalAdvance(label) / 2.0, frame.bottom() + metrics.height()),
          label);
    }
  }
  for (const AxisTick& t : valueTicks(r.yLo, r.yHi)) {
    const double y = yOfValue(t.value, r, pr);
    p.setPen(kMajorGrid);
    p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    const QString label = text(t.label);
    p.setPen(Qt::black);
    // Right-aligned against the frame; the baseline sits about half an ascent below the grid line,
    // which centres the digits on it.
    p.drawText(QPointF(frame.left() - 6 - metrics.horizontalAdvance(label),
                       y + metrics.ascent() / 2.0 - 1),
               label);
  }
  const ChartInfo& info = chartInfo(chart_.kind);
  p.setPen(Qt::black);
  p.drawText(QPointF(4, kTopMargin - 10), text(info.title) + " [" + text(info.unit) + "]");
  const QString axis = QStringLiteral("frequency [Hz]");
  p.drawText(QPointF(frame.right() - metrics.horizontalAdvance(axis),
                     frame.bottom() + 2 * metrics.height() + 2),
             axis);

  // The curves, inside the frame; a missing value breaks the curve.
  p.save();
  // Curve pixels may lie far outside the frame, and this clip keeps them off the labels and the
  // legend. The restore after the cursor's dots lifts it again.
  p.setClipRect(frame);
  p.setRenderHint(QPainter::Antialiasing);
  for (const Curve& c : chart_.curves) {
    QPainterPath path;
    for (const std::vector<PixelPoint>& line : curvePixels(c, r, pr)) {
      // Each polyline starts with a move, so no line bridges a gap. Taking front() relies on
      // curvePixels returning no empty polyline.
      path.moveTo(line.front().x, line.front().y);
      for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(line[i].x, line[i].y);
    }
    p.setPen(curvePen(c.style));
    p.drawPath(path);
  }
  // Declared outside the cursor block because the legend below prints the same values.
  std::vector<CursorValue> values;
  if (cursor_) {
    values = cursorReadout(chart_, *cursor_);
    const double x = xOfFrequency(*cursor_, r, pr);
    p.setPen(QPen(kCursorColour, 1.0, Qt::DashLine));
    p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    for (const CursorValue& v : values) {
      if (!v.value) continue;
      p.setPen(Qt::NoPen);
      p.setBrush(colour(chart_.curves[v.curve].style.colour));
      p.drawEllipse(QPointF(x, yOfValue(*v.value, r, pr)), 3.0, 3.0);
    }
    p.setBrush(Qt::NoBrush);
  }
  p.restore();
  p.setPen(kFrameColour);
  p.drawRect(frame);

  // The legend: per run its name, then its curves with their pens and the cursor's values.
  const double left = frame.right() + kLegendGap;
  double y = pr.top + metrics.ascent();
  p.setPen(Qt::black);
  p.drawText(QPointF(left, y), cursor_ ? text("f = " + formatSignificant(*cursor_, 4) + " Hz")
                                       : QStringLiteral("f = (move the mouse over the chart)"));
  y += kLegendLine + 4;
  // An index no run has, so the first curve gets a heading even when it belongs to run 0. Headings
  // follow changes of run, so a run's curves must stand together in the chart.
  std::size_t shownRun = runs_.size();
  const QString unit = text(info.unit);
  for (std::size_t i = 0; i < chart_.curves.size() && y < height(); ++i) {
    const Curve& c = chart_.curves[i];
    if (c.run != shownRun) {
      shownRun = c.run;
      QFont bold = p.font();
      bold.setBold(true);
      p.save();
      p.setFont(bold);
      p.setPen(Qt::black);
      const QString name = c.run < runs_.size() ? text(runs_[c.run].name) : QString();
      p.drawText(QPointF(left, y), metrics.elidedText(name, Qt::ElideMiddle, kLegendWidth));
      p.restore();
      y += kLegendLine;
    }
    p.setPen(curvePen(c.style));
    p.drawLine(QPointF(left, y - metrics.ascent() / 2.0),
               QPointF(left + kLegendSample, y - metrics.ascent() / 2.0));
    p.setPen(Qt::black);
    QString line = text(c.label);
    if (cursor_) {
      // Taken by position: entry i must belong to curve i.
      const std::optional<double> v = i < values.size() ? values[i].value : std::nullopt;
      line += QStringLiteral("  ") + (v ? text(formatFixed(*v, info.decimals)) + " " + unit : "-");
    }
    p.drawText(QPointF(left + kLegendSample + 6, y),
               metrics.elidedText(line, Qt::ElideRight, kLegendWidth - kLegendSample - 6));
    y += kLegendLine;
  }
}

void ResultsPlot::mouseMoveEvent(QMouseEvent* event) {
  const PlotRect pr = plotRect();
  const QPointF at = event->position();
  if (dragFrom_) {
    // The step since the last event as a fraction of the plot: 56.2 pixels on a width of 562 pans
    // by 0.1. The vertical sign is turned because pixels grow downwards. Panning comes before the
    // cursor's frequency is read, so that matches the moved view.
    view_.pan((at.x() - dragFrom_->x()) / pr.width, -(at.y() - dragFrom_->y()) / pr.height);
    // Moves the start along; otherwise the next event would pan by the distance already covered
    // again.
    dragFrom_ = at;
  }
  if (at.x() >= pr.left && at.x() <= pr.left + pr.width) {
    setCursorFrequency(frequencyOfX(at.x(), view_.visible(), pr));
  } else {
    setCursorFrequency(std::nullopt);
  }
}

void ResultsPlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
}

void ResultsPlot::mouseReleaseEvent(QMouseEvent*) {
  dragFrom_.reset();
}

void ResultsPlot::mouseDoubleClickEvent(QMouseEvent*) {
  view_.reset();
  update();
}

void ResultsPlot::wheelEvent(QWheelEvent* event) {
  const PlotRect pr = plotRect();
  const double notches = event->angleDelta().y() / kWheelNotch;
  if (notches == 0.0) return;
  const QPointF at = event->position();
  // One notch up gives a factor of 0.8, one down 0.8^-1 = 1.25, and a quarter notch of a fine
  // wheel about 0.946. The point under the mouse is the anchor.
  view_.zoom(std::pow(kZoomStep, notches), frequencyOfX(at.x(), view_.visible(), pr),
             valueOfY(at.y(), view_.visible(), pr));
  update();
}

void ResultsPlot::leaveEvent(QEvent*) {
  dragFrom_.reset();
}

ResultsWindow::ResultsWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("resultsWindow"));
  setWindowTitle(text(kResultsWindowCaption));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  resetZoom_ = new QPushButton(text(kResetZoomText), this);
  clearEarlier_ = new QPushButton(text(kClearEarlierText), this);
  buttons->addWidget(resetZoom_);
  buttons->addWidget(clearEarlier_);
  buttons->addWidget(new QLabel(text(kResultsHintText), this), 1);
  layout->addLayout(buttons);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);
  connect(resetZoom_, &QPushButton::clicked, this, [this] {
    // The plots are looked up at the click, so the button also works on those a later rebuild has
    // made.
    for (auto& [kind, plot] : plots_) {
      plot->view().reset();
      plot->update();
    }
  });
  connect(clearEarlier_, &QPushButton::clicked, this, [this] { keepOnlyLatest(); });
  resize(kResultsWindowWidth, kResultsWindowHeight);
}

void ResultsWindow::addRun(ResultsRun run) {
  overlays_.add(std::move(run));
  rebuild();
}

void ResultsWindow::keepOnlyLatest() {
  overlays_.keepOnlyLatest();
  rebuild();
}

// Null when no run has data for that chart. The pointer serves until the next rebuild, which
// discards the plots.
ResultsPlot* ResultsWindow::plot(ChartKind kind) const {
  for (const auto& [k, p] : plots_) {
    if (k == kind) return p;
  }
  return nullptr;
}

void ResultsWindow::rebuild() {
  // Remembered by title, since indexes shift when charts come or go.
  const QString shown = tabs_->count() > 0 ? tabs_->tabText(tabs_->currentIndex()) : QString();
  while (tabs_->count() > 0) {
    QWidget* page = tabs_->widget(0);
    // removeTab does not delete the page, so it is deleted separately, and later, once control is
    // back in the event loop.
    tabs_->removeTab(0);
    page->deleteLater();
  }
  plots_.clear();
  polarMap_ = nullptr;
  for (const ChartInfo& info : kCharts) {
    Chart chart = buildChart(info.kind, overlays_.runs());
    if (chart.empty()) continue;
    // Made without a parent; addTab hands it to the tab widget. A fresh plot starts at its fitted
    // range, so zoom does not outlive a rebuild.
    auto* plot = new ResultsPlot(std::move(chart), overlays_.runs());
    plots_.emplace_back(info.kind, plot);
    tabs_->addTab(plot, text(info.title));
  }
  // The polar map of the latest run that has one: a map does not overlay.
  for (auto run = overlays_.runs().rbegin(); run != overlays_.runs().rend(); ++run) {
    if (!run->farField) continue;
    const Image24 map = polarMapImage(*run->farField);
    // Ends the search: an older run's map is not shown in its place.
    if (!map.allocated()) break;
    auto* scroll = new QScrollArea;
    polarMap_ = new QLabel;
    polarMap_->setPixmap(QPixmap::fromImage(toQImage(map)));
    polarMap_->setToolTip(text(run->name));
    // Comes after setPixmap because the scroll area sizes the label from its size hint at this
    // call.
    scroll->setWidget(polarMap_);
    tabs_->addTab(scroll, text(kPolarMapTitle) + " (" + text(run->name) + ")");
    break;
  }
  for (int i = 0; i < tabs_->count(); ++i) {
    if (tabs_->tabText(i) == shown) tabs_->setCurrentIndex(i);
  }
  clearEarlier_->setEnabled(overlays_.runs().size() > 1);
}

}  // namespace zozava::app
