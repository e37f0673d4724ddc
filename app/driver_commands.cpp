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

void openDriverFile(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath) {
  const auto path =
      platform::chooseFileToOpen(owner, choosers.binary, std::string(kDriverFileFilter));
  if (!path) return;
  // A refused file leaves every field as it was; only a file that is there and is not a
  // driver file gets a box, an unopenable one stays as silent as it always was.
  ModelSettings loaded = settings;
  const DriverFileLoad load = loadDriverFile(*path, loaded);
  if (!load && !load.unopened) return refuse(owner, load.refusal);
  if (!load) return;
  // The window runs the built-in model, whose coil is a plain resistor: a text file's coil
  // inductance would be dropped without a word.
  if (loaded.le != 0.0f || loaded.l2 != 0.0f || loaded.r2 != 0.0f) {
    return refuse(owner, *path + std::string(kInductanceNeedsBatch));
  }
  adoptDriver(settings, loaded, load, *path, driverFilePath);
}

void openDriverText(QWidget* owner, ModelSettings& settings, DriverChoosers& choosers,
                    std::string& driverFilePath) {
  const auto path =
      platform::chooseFileToOpen(owner, choosers.text, std::string(kDriverTextFilter));
  if (!path) return;
  ModelSettings loaded = settings;
  const DriverFileLoad load = loadDriverTextFile(*path, loaded);
  if (!load) return refuse(owner, load.refusal);
  adoptDriver(settings, loaded, load, *path, driverFilePath);
}

void saveDriver(QWidget* owner, const ModelSettings& settings, DriverChoosers& choosers) {
  const auto path =
      platform::chooseFileToSave(owner, choosers.binary, std::string(kDriverFileFilter));
  if (!path) return;
  zozava::saveDriverFile(*path, settings);
}

}  // namespace zozava::app
