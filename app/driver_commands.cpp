// The driver-file commands of the desktop.
#include "app/driver_commands.h"

#include "app/commands.h"
#include "platform/message_box.h"
#include "settings/driver_file.h"
#include "settings/driver_plausibility.h"
#include "settings/settings_registry.h"
#include "support/refusal.h"

namespace zozava::app {
namespace {

void refuse(QWidget* owner, const std::string& text) {
  const Refusal refusal = makeRefusal(text);
  platform::showMessageBox(owner, refusal.text, refusal.caption);
}

// Only the fields the file gave change; the file then names the driver in the exports.
void adoptDriver(ModelSettings& settings, const ModelSettings& loaded, const DriverFileLoad& load,
                 const std::string& path, std::string& driverFilePath) {
  for (std::string_view name : load.fields) {
    const SettingsField* field = findSettingsField(name);
    field->assign(settings, field->value(loaded));
  }
  driverFilePath = path;
}

}  // namespace

namespace {

// A driver file chosen, read by `load` into a copy of the settings and, unless refused, its
// fields adopted; then the warnings of a text file, all in one box. `silentWhenUnopened`: a
// file that cannot be opened gets no box (the classic import's way).
template <class Load>
void openDriver(QWidget* owner, ModelSettings& settings, platform::FileChooserState& chooser,
                std::string_view filter, Load load, bool silentWhenUnopened,
                std::string& driverFilePath) {
  const auto path = platform::chooseFileToOpen(owner, chooser, std::string(filter));
  if (!path) return;
  ModelSettings loaded = settings;
  const DriverFileLoad read = load(*path, loaded);
  if (!read && read.unopened && silentWhenUnopened) return;
  std::string warnings;
  for (const std::string& w : read.warnings) warnings += (warnings.empty() ? "" : "\n") + w;
  // A refused file's warnings say what may lie behind the refusal: under it, in its box.
  if (!read) return refuse(owner, read.refusal + (warnings.empty() ? "" : "\n" + warnings));
  adoptDriver(settings, loaded, read, *path, driverFilePath);
  if (!warnings.empty()) {
    platform::showMessageBox(owner, warnings, std::string(kImplausibleValueCaption));
  }
}

}  // namespace

void openDriverFile(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath) {
  openDriver(owner, settings, choosers.binary, kDriverFileFilter, loadDriverFile, true,
             driverFilePath);
}

void openDriverText(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath) {
  openDriver(owner, settings, choosers.text, kDriverTextFilter, loadDriverTextFile, false,
             driverFilePath);
}

void saveDriver(QWidget* owner, const ModelSettings& settings, DriverChoosers& choosers) {
  const auto path =
      platform::chooseFileToSave(owner, choosers.binary, std::string(kDriverFileFilter));
  if (!path) return;
  zozava::saveDriverFile(*path, settings);
}

}  // namespace zozava::app
