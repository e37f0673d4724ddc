// The results window: one tab per chart of the kept runs (SPL, impedance, its phase, the
// excursion, the group delay) and the polar map, each chart painted with QPainter from the
// plain plot logic of results_plot, with its legend that reads the values at the cursor.
// Opened by the main window after each fast or accurate sweep, by "Results window" and by
// "Open results…"; the GUI tests read its tabs and charts.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "app/results_plot.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace zozava::app {

inline constexpr std::string_view kResultsWindowCaption = "Results";
inline constexpr std::string_view kResetZoomText = "Reset zoom";
inline constexpr std::string_view kClearEarlierText = "Clear earlier runs";
inline constexpr std::string_view kResultsHintText =
    "Move the mouse for the values; wheel: zoom, drag: pan, double-click: whole range";
inline constexpr int kResultsWindowWidth = 1180;
inline constexpr int kResultsWindowHeight = 680;

// One chart: the frame, the decade and value grid with their labels, the curves (each with
// its colour and dash) clipped to the frame, the cursor line, and the legend on the right
// with each curve's value at the cursor.
class ResultsPlot final : public QWidget {
 public:
  ResultsPlot(Chart chart, const std::vector<ResultsRun>& runs, QWidget* parent = nullptr);

  const Chart& chart() const { return chart_; }
  PlotView& view() { return view_; }
  const PlotView& view() const { return view_; }
  // The frame in widget pixels for the current size.
  PlotRect plotRect() const;
  // The cursor at a frequency (nothing: none), as a mouse move over the frame sets it.
  void setCursorFrequency(std::optional<double> hz);
  std::optional<double> cursorFrequency() const { return cursor_; }
  // The readout of the cursor, cursorText's words; empty without a cursor.
  std::string readout() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Chart chart_;
  const std::vector<ResultsRun>& runs_;
  PlotView view_;
  std::optional<double> cursor_;
  std::optional<QPointF> dragFrom_;
};

class ResultsWindow final : public QWidget {
 public:
  explicit ResultsWindow(QWidget* owner);

  // A run more in the overlay (the oldest goes beyond kMaxOverlayRuns); the tabs are made
  // anew, the one shown before stays shown.
  void addRun(ResultsRun run);
  void keepOnlyLatest();
  const OverlayList& overlays() const { return overlays_; }

  QTabWidget* tabs() const { return tabs_; }
  // The chart of that kind, when its tab is there.
  ResultsPlot* plot(ChartKind kind) const;
  // The polar map's picture, when a run with a far field is kept.
  QLabel* polarMap() const { return polarMap_; }

 private:
  void rebuild();

  OverlayList overlays_;
  QTabWidget* tabs_ = nullptr;
  QPushButton* resetZoom_ = nullptr;
  QPushButton* clearEarlier_ = nullptr;
  std::vector<std::pair<ChartKind, ResultsPlot*>> plots_;
  QLabel* polarMap_ = nullptr;
};

}  // namespace zozava::app
