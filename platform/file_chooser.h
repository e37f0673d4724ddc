// The open and save file choosers with the state their callers keep between uses: the last
// path (a buffer of 512 characters), a filter pattern typed by the user (256) and the bare
// file name (256). Qt's own, non-native dialog; tests replace it by a hook.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace zozava::platform {

struct FileChooserState {
  static constexpr std::size_t kFileBufferSize = 512;
  static constexpr std::size_t kCustomFilterSize = 256;
  static constexpr std::size_t kFileTitleSize = 256;

  std::string file;          // as left by the last use: the chooser starts from it
  std::string customFilter;  // offered as a second filter; Qt's dialog never writes it
  std::string fileTitle;     // the bare name of the last choice; not used further
};

enum class ChooserKind { kOpen, kSave };

struct FileChooserRequest {
  ChooserKind kind = ChooserKind::kOpen;
  std::string filterLabel;  // the one filter entry, e.g. "driver data (*.*)"
  bool ownedByWindow = false;
};

// Open: only an existing file can be chosen. Returns the chosen path, or nothing when the
// user cancels or the path does not fit the state's buffer. On success the state holds the
// path and its bare name.
std::optional<std::string> chooseFileToOpen(QWidget* owner, FileChooserState& state,
                                            const std::string& filterLabel);
// Save: the name starts as `startName`, by default "  " (two blanks, as the classic choosers
// have always started); choosing an existing file asks before it is replaced.
inline constexpr const char* kBlankSaveName = "  ";
std::optional<std::string> chooseFileToSave(QWidget* owner, FileChooserState& state,
                                            const std::string& filterLabel,
                                            const std::string& startName = kBlankSaveName);

// The folder a chooser opens in when its state names no file to start from (a save's name, a
// first open): the program's bundled examples at start-up, then the folder of the last file
// chosen in any chooser, as the user would expect it to be remembered. Empty leaves it to Qt
// (the working folder).
void setChooserFolder(std::string folder);
std::string chooserFolder();
// Opens `dialog` in that folder; a path selected afterwards still takes it to its own.
void openInChooserFolder(QFileDialog& dialog);

// Sets up `dialog` as the chooser starts: Qt's own dialog (not the desktop's native one), the
// one filter entry shown as labelled but listing every file, then the custom filter if any,
// the chooser folder and the name the state holds. Kept apart from showing it so that tests can
// look at it.
void configureFileDialog(QFileDialog& dialog, ChooserKind kind, const FileChooserState& state,
                         const std::string& filterLabel);

// Replaces the dialog (tests, the screenshot tool): the hook sees the request and the state
// as the dialog would start from it, may change the custom filter as a user would, and
// returns the chosen path or nothing (cancel). An empty hook restores the dialog.
using FileChooserHook =
    std::function<std::optional<std::string>(const FileChooserRequest&, FileChooserState&)>;
void setFileChooserHook(FileChooserHook hook);

}  // namespace zozava::platform
