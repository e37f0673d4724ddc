// The accurate sweep's options dialog and its table window.
#include "accurate_sweep_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

#include "io/response_tables.h"
#include "platform/message_box.h"
#include "support/number_text.h"

namespace zozava::app {
namespace {

// Reads the dialog's field texts into run options, runs the modal dialog around that reading, and
// opens the table window. accurateOptionsFromFields makes all the checks without touching a widget
// and hands back either the options or a sentence for the user. runAccurateSweepDialog calls it
// from its OK handler and overwrites the caller's texts only after the reading succeeded.
// showAccurateTable stands apart from both: it takes a result and leaves behind a window that
// outlives the call.
constexpr std::string_view kDialogCaption = "Accurate sweep";
constexpr std::string_view kTableCaption = "Accurate sweep: results";
constexpr std::string_view kTimeSolverText = "time (steps to the steady state)";
constexpr std::string_view kFrequencySolverText = "frequency (the steady state solved directly)";
constexpr int kTableWidth = 900;
constexpr int kTableHeight = 500;

// The length is passed along because a string_view need not end in a null character.
QString qt(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string frequencyProblem(std::string_view field, std::string_view text) {
  return std::string(field) + " \"" + std::string(text) +
         "\" is not a frequency in Hz (a number greater than 0).";
}

}  // namespace

// The checks run in a fixed order (From, To, their order, points, microphones) and the first
// failure returns, so the user sees one problem at a time.
std::variant<AccurateRunOptions, std::string> accurateOptionsFromFields(
    const AccurateSweepFields& fields) {
  AccurateRunOptions o;
  o.solver = fields.frequencySolver ? AccurateSolverKind::kFrequency : AccurateSolverKind::kTime;
  o.threads = 0;
  // Each tuple ties a label to its text and to the option it fills, so both frequencies pass the
  // same test and the message names the right field.
  for (const auto& [name, text, target] :
       {std::tuple<std::string_view, const std::string&, double*>{"From", fields.fromHz, &o.fromHz},
        {"To", fields.toHz, &o.toHz}}) {
    const std::optional<double> value = parseDouble(text);
    // Written as !(x > 0) so that NaN fails as well as zero and negative numbers; isfinite also
    // turns away infinity.
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return frequencyProblem(name, text);
    *target = *value;
  }
  // Equal values pass, which allows a sweep of a single frequency: 1000 to 1000 is accepted, 1000
  // to 500 is not.
  if (!(o.toHz >= o.fromHz)) return std::string("From lies above To.");
  const std::optional<std::int32_t> points = parseInt(fields.pointsPerOctave);
  if (!points || *points < 0) {
    return "Points per octave \"" + fields.pointsPerOctave +
           "\" is not a whole number of 0 or more (0: the built-in sweep's frequencies).";
  }
  o.pointsPerOctave = *points;
  std::string pairs = fields.microphones;
  // One separator is left for the splitter below: "1,2;3,4" becomes "1,2 3,4".
  for (char& c : pairs) {
    if (c == ';' || c == '\t') c = ' ';
  }
  std::size_t at = 0;
  while (at < pairs.size()) {
    // After the last pair find returns npos, and the clamp to the size makes the loop end. In "3,4
    // 5,6" the first pair ends at 3 and the next starts at 4; the second ends at 7, so at becomes
    // 8 and the loop stops. Unclamped, end + 1 would wrap to 0 and the text would be read again
    // forever.
    const std::size_t end = std::min(pairs.find(' ', at), pairs.size());
    const std::string pair = pairs.substr(at, end - at);
    at = end + 1;
    // Neighbouring separators, as in "1,2; 3,4", give empty pieces. A blank field therefore yields
    // no microphones and is no error.
    if (pair.empty()) continue;
    const std::size_t comma = pair.find(',');
    // A piece without a comma leaves both numbers empty and so ends in the same message as a bad
    // number. Blanks within a pair are refused too: "3, 4" is cut into "3," and "4", and "4" has
    // no comma.
    const std::optional<std::int32_t> r =
        comma == std::string::npos ? std::nullopt : parseInt(pair.substr(0, comma));
    const std::optional<std::int32_t> z =
        comma == std::string::npos ? std::nullopt : parseInt(pair.substr(comma + 1));
    if (!r || !z || *r < 0 || *z < 0) {
      return "Microphone \"" + pair + "\": expected R,Z, two cell indices 0 or more.";
    }
    o.extraMicrophones.push_back({*r, *z});
  }
  return o;
}

std::optional<AccurateRunOptions> runAccurateSweepDialog(QWidget* owner,
                                                         AccurateSweepFields& fields) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("accurateSweepDialog"));
  dialog.setWindowTitle(qt(kDialogCaption));
  auto* form = new QFormLayout;
  auto* solver = new QComboBox;
  solver->setObjectName(QStringLiteral("solver"));
  // The order of the two items matters: index 1 means the frequency solver, both when the start
  // value is set and when OK reads it back.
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
  form->addRow(QStringLiteral("&Solver"), solver);
  form->addRow(QStringLiteral("&From (Hz)"), from);
  form->addRow(QStringLiteral("&To (Hz)"), to);
  form->addRow(QStringLiteral("&Points per octave"), points);
  form->addRow(QStringLiteral("Extra &microphones (R,Z ...)"), mics);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Filled only by a successful OK, so Cancel, Escape and the close box all return an empty
  // optional.
  std::optional<AccurateRunOptions> chosen;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Capturing locals by reference works because exec() below does not return until the dialog has
  // closed.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    AccurateSweepFields read{solver->currentIndex() == 1, from->text().toStdString(),
                             to->text().toStdString(), points->text().toStdString(),
                             mics->text().toStdString()};
    auto options = accurateOptionsFromFields(read);
    if (auto* problem = std::get_if<std::string>(&options)) {
      platform::showMessageBox(&dialog, *problem, std::string(kDialogCaption));
      return;
    }
    fields = read;
    chosen = std::get<AccurateRunOptions>(options);
    dialog.accept();
  });
  dialog.exec();
  return chosen;
}

// The window deletes itself when closed, so the returned pointer must not be used after that.
QWidget* showAccurateTable(QWidget* owner, const SweepResult& result) {
  auto* window = new QPlainTextEdit(owner);
  // With an owner given, the widget would otherwise be embedded in it as a child; the flag makes
  // it a top-level window.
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
