// The accurate sweep's options dialog and its table window.
#include "accurate_sweep_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "io/response_tables.h"
#include "platform/message_box.h"
#include "support/number_text.h"
#include "sweep/sweep_option_text.h"

namespace zozava::app {
namespace {

constexpr std::string_view kDialogCaption = "Accurate sweep";
constexpr std::string_view kTableCaption = "Accurate sweep: results";
constexpr std::string_view kTimeSolverText = "time (steps to the steady state)";
constexpr std::string_view kFrequencySolverText = "frequency (the steady state solved directly)";
constexpr int kTableWidth = 900;
constexpr int kTableHeight = 500;

QString qt(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A field's text that its reader refused: the field's name, the text and the reason.
std::string fieldProblem(std::string_view field, const std::string& text,
                         const std::string& reason) {
  return std::string(field) + " \"" + text + "\": " + reason + ".";
}

}  // namespace

std::variant<AccurateSweepChoice, std::string> accurateOptionsFromFields(
    const AccurateSweepFields& fields, bool onFloor) {
  AccurateSweepChoice choice;
  AccurateRunOptions& o = choice.options;
  o.solver = fields.frequencySolver ? AccurateSolverKind::kFrequency : AccurateSolverKind::kTime;
  o.threads = 0;
  for (const auto& [name, text, target] :
       {std::tuple<std::string_view, const std::string&, double*>{"From", fields.fromHz, &o.fromHz},
        {"To", fields.toHz, &o.toHz}}) {
    const OptionRead<double> value = readFrequencyText(text);
    if (const auto* problem = std::get_if<std::string>(&value)) {
      return fieldProblem(name, text, *problem);
    }
    *target = std::get<double>(value);
  }
  if (!(o.toHz >= o.fromHz)) return std::string("From lies above To.");
  const std::optional<std::int32_t> points = parseInt(fields.pointsPerOctave);
  if (!points || *points < 0 || *points > kMaxPointsPerOctave) {
    return fieldProblem("Points per octave", fields.pointsPerOctave,
                        "not a whole number from 0 to " + std::to_string(kMaxPointsPerOctave) +
                            " (0: the built-in sweep's frequencies)");
  }
  o.pointsPerOctave = *points;
  std::string pairs = fields.microphones;
  for (char& c : pairs) {
    if (c == ';' || c == '\t') c = ' ';
  }
  std::size_t at = 0;
  while (at < pairs.size()) {
    const std::size_t end = std::min(pairs.find(' ', at), pairs.size());
    const std::string pair = pairs.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    const OptionRead<MicrophonePosition> mic = readMicrophoneText(pair);
    if (const auto* problem = std::get_if<std::string>(&mic)) {
      return fieldProblem("Microphone", pair, *problem);
    }
    o.extraMicrophones.push_back(std::get<MicrophonePosition>(mic));
  }
  if (fields.dispersion && o.solver != AccurateSolverKind::kFrequency) {
    return std::string("The dispersion belongs to the frequency solver, not to the time solver.");
  }
  o.matchTimeStep = fields.dispersion;
  // As in the batch runner, Normalize brings the far field with it.
  if (fields.farField || fields.normalize) {
    FarFieldOptions far;
    if (!fields.angles.empty()) {
      const OptionRead<std::vector<int>> angles = readAnglesText(fields.angles, onFloor);
      if (const auto* problem = std::get_if<std::string>(&angles)) {
        return fieldProblem("Angles", fields.angles, *problem);
      }
      far.anglesDeg = std::get<std::vector<int>>(angles);
    }
    if (!fields.distance.empty()) {
      const OptionRead<double> distance = readDistanceText(fields.distance);
      if (const auto* problem = std::get_if<std::string>(&distance)) {
        return fieldProblem("Distance", fields.distance, *problem);
      }
      far.distance = std::get<double>(distance);
    }
    choice.farField = far;
    o.radiationSurfaceMargin = kDefaultSurfaceMargin;
  } else {
    for (const auto& [name, text] :
         {std::pair<std::string_view, const std::string&>{"Distance", fields.distance},
          {"Angles", fields.angles}}) {
      if (!text.empty()) return std::string(name) + " needs the far field (or Normalize).";
    }
  }
  if (fields.scaleMicsToOneMetre) {
    choice.levels = MicrophoneScaling::kAtNormalVoltageAndOneMetre;
  } else if (fields.normalize) {
    choice.levels = MicrophoneScaling::kAtNormalVoltage;
  }
  return choice;
}

std::optional<AccurateSweepChoice> runAccurateSweepDialog(QWidget* owner,
                                                          AccurateSweepFields& fields,
                                                          bool onFloor) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("accurateSweepDialog"));
  dialog.setWindowTitle(qt(kDialogCaption));
  auto* form = new QFormLayout;
  auto* solver = new QComboBox;
  solver->setObjectName(QStringLiteral("solver"));
  solver->addItem(qt(kTimeSolverText));
  solver->addItem(qt(kFrequencySolverText));
  solver->setCurrentIndex(fields.frequencySolver ? 1 : 0);
  auto field = [](const std::string& text, const char* name) {
    auto* edit = new QLineEdit(QString::fromStdString(text));
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  QLineEdit* from = field(fields.fromHz, "fromHz");
  QLineEdit* to = field(fields.toHz, "toHz");
  QLineEdit* points = field(fields.pointsPerOctave, "pointsPerOctave");
  QLineEdit* mics = field(fields.microphones, "microphones");
  auto box = [](bool checked, const char* text, const char* name) {
    auto* check = new QCheckBox(QString::fromUtf8(text));
    check->setObjectName(QString::fromLatin1(name));
    check->setChecked(checked);
    return check;
  };
  QCheckBox* dispersion =
      box(fields.dispersion, "D&ispersion of the time solver's step put in", "dispersion");
  QCheckBox* farField = box(fields.farField, "F&ar field", "farField");
  QLineEdit* distance = field(fields.distance, "distance");
  distance->setPlaceholderText(QStringLiteral("the far-field limit at 1 m"));
  QLineEdit* angles = field(fields.angles, "angles");
  angles->setPlaceholderText(onFloor ? QStringLiteral("0:90:5") : QStringLiteral("0:180:5"));
  QCheckBox* normalize = box(
      fields.normalize, "&Normalize: the microphones at 2.83 V, and the far field", "normalize");
  QCheckBox* scale = box(fields.scaleMicsToOneMetre, "Scale the microphones to 2.83 V and &1 m",
                         "scaleMicsToOneMetre");
  form->addRow(QStringLiteral("&Solver"), solver);
  form->addRow(QStringLiteral("&From (Hz)"), from);
  form->addRow(QStringLiteral("&To (Hz)"), to);
  form->addRow(QStringLiteral("&Points per octave"), points);
  form->addRow(QStringLiteral("Extra &microphones (R,Z ...)"), mics);
  form->addRow(QString(), dispersion);
  form->addRow(QString(), farField);
  form->addRow(QStringLiteral("&Distance (m)"), distance);
  form->addRow(QStringLiteral("An&gles (FROM:TO:STEP degrees)"), angles);
  form->addRow(QString(), normalize);
  form->addRow(QString(), scale);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  std::optional<AccurateSweepChoice> chosen;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    AccurateSweepFields read{solver->currentIndex() == 1,
                             from->text().toStdString(),
                             to->text().toStdString(),
                             points->text().toStdString(),
                             mics->text().toStdString(),
                             farField->isChecked(),
                             distance->text().toStdString(),
                             angles->text().toStdString(),
                             dispersion->isChecked(),
                             normalize->isChecked(),
                             scale->isChecked()};
    auto options = accurateOptionsFromFields(read, onFloor);
    if (auto* problem = std::get_if<std::string>(&options)) {
      platform::showMessageBox(&dialog, *problem, std::string(kDialogCaption));
      return;
    }
    fields = read;
    chosen = std::get<AccurateSweepChoice>(options);
    dialog.accept();
  });
  dialog.exec();
  return chosen;
}

QWidget* showAccurateTable(QWidget* owner, const SweepResult& result) {
  auto* window = new QPlainTextEdit(owner);
  window->setWindowFlag(Qt::Window);
  window->setObjectName(QStringLiteral("accurateTable"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(qt(kTableCaption));
  window->setReadOnly(true);
  window->setLineWrapMode(QPlainTextEdit::NoWrap);
  window->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  window->setPlainText(QString::fromStdString(accurateTable(result)));
  window->resize(kTableWidth, kTableHeight);
  window->show();
  return window;
}

}  // namespace zozava::app
