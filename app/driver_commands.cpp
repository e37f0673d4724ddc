// The driver-file commands of the desktop.
#include "app/driver_commands.h"

#include "app/commands.h"
#include "platform/message_box.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "support/refusal.h"

namespace zozava::app {
namespace {

constexpr std::string_view kInductanceNeedsBatch =
    ": gives the voice coil an inductance (le, l2 or r2), which only the accuracy mode models: "
    "run it with zozava-batch sweep --accurate";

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
// fields adopted. `silentWhenUnopened`: a file that cannot be opened gets no box (the classic
// import's way); `refuseCoil`: a coil with an inductance is refused (the window's built-in
// sweep models none, it would be dropped without a word).
template <class Load>
void openDriver(QWidget* owner, ModelSettings& settings, platform::FileChooserState& chooser,
                std::string_view filter, Load load, bool silentWhenUnopened, bool refuseCoil,
                std::string& driverFilePath) {
  const auto path = platform::chooseFileToOpen(owner, chooser, std::string(filter));
  if (!path) return;
  ModelSettings loaded = settings;
  const DriverFileLoad read = load(*path, loaded);
  if (!read && read.unopened && silentWhenUnopened) return;
  if (!read) return refuse(owner, read.refusal);
  if (refuseCoil && (loaded.le != 0.0f || loaded.l2 != 0.0f || loaded.r2 != 0.0f)) {
    return refuse(owner, *path + std::string(kInductanceNeedsBatch));
  }
  adoptDriver(settings, loaded, read, *path, driverFilePath);
}

}  // namespace

void openDriverFile(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath) {
  openDriver(owner, settings, choosers.binary, kDriverFileFilter, loadDriverFile, true, true,
             driverFilePath);
}

void openDriverText(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath) {
  openDriver(owner, settings, choosers.text, kDriverTextFilter, loadDriverTextFile, false, false,
             driverFilePath);
}

void saveDriver(QWidget* owner, const ModelSettings& settings, DriverChoosers& choosers) {
  const auto path =
      platform::chooseFileToSave(owner, choosers.binary, std::string(kDriverFileFilter));
  if (!path) return;
  zozava::saveDriverFile(*path, settings);
}

}  // namespace zozava::app
