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
  kSingleFrequencyRun = 40004,  // no menu item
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

}  // namespace zozava::app
