// The main window's command numbers and menu 111: item texts, their order and their popups.
// Used by the main window to build its menu and dispatch commands, and by the GUI tests.
#pragma once

#include <array>
#include <string_view>

namespace zozava::app {

enum Command : int {
  kSetDriverManually = 40077,
  kImportDriverFile = 40015,
  kSaveDriverFile = 40058,
  kImportSpeakerShape = 40076,
  kStartSimulation = 40043,
  kStop = 40005,
  kExit = 40006,
  kDriverTsParameters = 40052,  // no action
  kSignalParameters = 40056,
  kRecordingWindow = 40057,
  kReflectionOnWalls = 40041,  // no action
  kGridSize = 40036,
  kAbout = 40017,
  kHome = 40031,
  kSingleFrequencyRun = 40004,  // in the Analysis menu only
  // The Analysis menu's own commands.
  kFastSweep = 40201,
  kAccurateSweep = 40202,
  kExportResults = 40203,
  kResultsWindow = 40204,
  kOpenResults = 40205,
  kZoomOneToOne = 40210,
  kZoomTimes2 = 40211,
  kZoomTimes3 = 40212,
  kZoomTimes4 = 40213,
  kZoomTimes5 = 40214,
  kZoomTimes6 = 40215,
  kZoomTimes7 = 40216,
  kZoomTimes8 = 40217,
  kZoomHalf = 40218,
  kZoomThird = 40219,
  kZoomQuarter = 40220,
  kZoomFit = 40221,
  // The voice coil's inductance for the accurate sweep, and the text driver file with it.
  kDriverExtras = 40230,
  kImportDriverText = 40231,
};

struct MenuItem {
  Command command;
  std::string_view text;
};

inline constexpr std::string_view kActionMenuTitle = "Action";
inline constexpr std::string_view kAdvancedMenuTitle = "Advanced ";  // grayed

inline constexpr std::array<MenuItem, 7> kActionMenu{{
    {kSetDriverManually, "Set manually driver TS data"},
    {kImportDriverFile, "Import driver TS data from file"},
    {kSaveDriverFile, "Save driver TS data to file"},
    {kImportSpeakerShape, "Import speaker shape from file"},
    {kStartSimulation, "Start Simulation"},
    {kStop, "S&top"},
    {kExit, "&Exit"},
}};

inline constexpr std::array<MenuItem, 5> kAdvancedMenu{{
    {kDriverTsParameters, "Driver TS parameters"},
    {kSignalParameters, "Input Signal parameters"},
    {kRecordingWindow, "Temporal Analysis Duration "},
    {kReflectionOnWalls, "Reflection on Walls"},
    {kGridSize, "Grid size"},
}};

// The Analysis popup, between "Advanced " and "About": every item has a mnemonic and a
// shortcut. The classic menus above keep theirs (none).
struct ShortcutItem {
  Command command;
  std::string_view text;
  std::string_view shortcut;  // in QKeySequence's portable text
};

inline constexpr std::string_view kAnalysisMenuTitle = "&Analysis";
inline constexpr std::string_view kAnalysisSettingsTitle = "&Settings";
inline constexpr std::string_view kAnalysisViewTitle = "&View";

inline constexpr std::array<ShortcutItem, 3> kAnalysisMenu{{
    {kFastSweep, "&Fast sweep", "F5"},
    {kAccurateSweep, "&Accurate sweep\u2026", "Shift+F5"},
    {kExportResults, "&Export\u2026", "Ctrl+E"},
}};

// After Export: the results window, and an exported table read back into it as an overlay.
inline constexpr std::array<ShortcutItem, 2> kAnalysisResultsMenu{{
    {kResultsWindow, "&Results window", "F7"},
    {kOpenResults, "&Open results\u2026", "Ctrl+O"},
}};

inline constexpr std::array<ShortcutItem, 6> kAnalysisSettingsMenu{{
    {kSignalParameters, "&Signal\u2026", "Ctrl+Shift+S"},
    {kRecordingWindow, "&Recording window\u2026", "Ctrl+Shift+R"},
    {kGridSize, "&Grid size\u2026", "Ctrl+Shift+G"},
    {kDriverExtras, "&Driver extras\u2026", "Ctrl+Shift+D"},
    {kImportDriverText, "&Import driver text file\u2026", "Ctrl+Shift+I"},
    {kSingleFrequencyRun, "Single &frequency run", "F6"},
}};

inline constexpr std::array<ShortcutItem, 12> kAnalysisViewMenu{{
    {kZoomOneToOne, "&1:1", "Ctrl+0"},
    {kZoomTimes2, "\u00d7&2", "Ctrl+2"},
    {kZoomTimes3, "\u00d7&3", "Ctrl+3"},
    {kZoomTimes4, "\u00d7&4", "Ctrl+4"},
    {kZoomTimes5, "\u00d7&5", "Ctrl+5"},
    {kZoomTimes6, "\u00d7&6", "Ctrl+6"},
    {kZoomTimes7, "\u00d7&7", "Ctrl+7"},
    {kZoomTimes8, "\u00d7&8", "Ctrl+8"},
    {kZoomHalf, "\u00bd (&H)", "Ctrl+Shift+2"},
    {kZoomThird, "\u2153 (&T)", "Ctrl+Shift+3"},
    {kZoomQuarter, "\u00bc (&Q)", "Ctrl+Shift+4"},
    {kZoomFit, "F&it", "Ctrl+9"},
}};

// The field view's scale of each zoom command: a whole number of screen pixels per cell
// (zoomIn) or cells per screen pixel (zoomOut, block means); Fit takes the largest that fits.
struct ZoomStep {
  Command command;
  int zoomIn = 1;
  int zoomOut = 1;
};
inline constexpr std::array<ZoomStep, 11> kZoomSteps{{
    {kZoomOneToOne, 1, 1},
    {kZoomTimes2, 2, 1},
    {kZoomTimes3, 3, 1},
    {kZoomTimes4, 4, 1},
    {kZoomTimes5, 5, 1},
    {kZoomTimes6, 6, 1},
    {kZoomTimes7, 7, 1},
    {kZoomTimes8, 8, 1},
    {kZoomHalf, 1, 2},
    {kZoomThird, 1, 3},
    {kZoomQuarter, 1, 4},
}};

// Plain items on the menu bar, after the two popups.
inline constexpr std::array<MenuItem, 2> kMenuBarItems{{
    {kAbout, "About"},
    {kHome, "Home"},
}};

inline constexpr std::string_view kWindowCaption = " ZOZAVA";
inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 600;

inline constexpr std::string_view kInProgressText = "Calculation is in progress";
inline constexpr std::string_view kDriverFileFilter = "driver data (*.*)";
inline constexpr std::string_view kAboutCaption = "About";

inline constexpr std::string_view kAccurateBusyText =
    "An accurate sweep is already running; wait for it to end or cancel it first.";
inline constexpr std::string_view kNothingToExportText =
    "There are no results to export yet: run a sweep first.";
inline constexpr std::string_view kExportFilter = "CSV table (*.csv)";
inline constexpr std::string_view kExportCaption = "Export";
inline constexpr std::string_view kNothingToShowText =
    "There are no results to show yet: run a sweep or open exported results first.";
inline constexpr std::string_view kOpenResultsCaption = "Open results";
inline constexpr std::string_view kDriverTextFilter = "text driver file (*.*)";
// Where the built-in run's notice of a coil inductance sends the user, and its caption.
inline constexpr std::string_view kAccurateSweepOnly = " by \"Accurate sweep\u2026\" only";
inline constexpr std::string_view kBuiltInSweepCaption = "Built-in sweep";

}  // namespace zozava::app
