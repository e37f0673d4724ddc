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

#include "platform/message_box.h"
#include "study/export_set.h"

namespace zozava::app {
namespace {

constexpr std::string_view kDialogCaption = "Accurate sweep";
constexpr std::string_view kTableCaption = "Accurate sweep: results";
constexpr std::string_view kTimeSolverText = "time (steps to the steady state)";
constexpr std::string_view kFrequencySolverText = "frequency (the steady state solved directly)";
// The moving mass's choices in the order of the box, each with what it means.
struct MassChoice {
  MovingMassConvention convention;
  std::string_view text;
};
// The convention's name is stored as each box item's data, so the order here affects only the
// display, except that the first row is also the fallback for a name the box does not know.
constexpr MassChoice kMassChoices[] = {
    {MovingMassConvention::kDatasheet,
     "datasheet (Mms measured in free air, its air load included)"},
    {MovingMassConvention::kBaffled,
     "baffled (Mms measured in an infinite baffle, its air load included)"},
    {MovingMassConvention::kBare, "bare (Mms is the diaphragm's alone)"},
};
constexpr int kTableWidth = 900;
constexpr int kTableHeight = 500;

QString qt(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The dialog's label of a request field.
std::string label(RequestField field) {
  switch (field) {
    case RequestField::kSolver:
      return "Solver";
    case RequestField::kDispersion:
      return "Dispersion";
    case RequestField::kFrom:
      return "From";
    case RequestField::kTo:
      return "To";
    case RequestField::kPointsPerOctave:
      return "Points per octave";
    case RequestField::kMicrophones:
      return "Microphone";
    case RequestField::kFarField:
      return "Far field";
    case RequestField::kDistance:
      return "Distance";
    case RequestField::kAngles:
      return "Angles";
    case RequestField::kNormalize:
      return "Normalize";
    case RequestField::kScaleToOneMetre:
      return "Scale to 1 m";
    case RequestField::kMovingMass:
      return "Moving mass";
    // These two have no control in the dialog, so they fall out of the switch to the empty label.
    case RequestField::kMemoryBudget:
    case RequestField::kNone:
      break;
  }
  return "";
}

// The field's texts as the request reader takes them: the microphones' pairs stand apart by
// blanks or semicolons in their one field.
AccurateRequestText requestText(const AccurateSweepFields& f) {
  AccurateRequestText t;
  t.solver =
      solverText(f.frequencySolver ? AccurateSolverKind::kFrequency : AccurateSolverKind::kTime);
  t.dispersion = f.dispersion;
  t.fromHz = f.fromHz;
  t.toHz = f.toHz;
  t.pointsPerOctave = f.pointsPerOctave;
  // Works on a copy in which semicolons and tabs become blanks, then cuts at each blank. "0.5,1;
  // 2,0" turns into "0.5,1", an empty piece that is skipped, and "2,0". A blank inside a pair
  // splits it too: "0.5, 1" reaches the reader as "0.5," and "1".
  std::string pairs = f.microphones;
  for (char& c : pairs) {
    if (c == ';' || c == '\t') c = ' ';
  }
  std::size_t at = 0;
  while (at < pairs.size()) {
    // For the last pair find returns npos, which min turns into the text's length; at then lands
    // one past the end and the loop stops.
    const std::size_t end = std::min(pairs.find(' ', at), pairs.size());
    std::string pair = pairs.substr(at, end - at);
    at = end + 1;
    if (!pair.empty()) t.microphones.push_back(std::move(pair));
  }
  t.farField = f.farField;
  t.distance = f.distance;
  t.angles = f.angles;
  t.normalize = f.normalize;
  t.scaleToOneMetre = f.scaleMicsToOneMetre;
  t.movingMass = f.movingMass;
  return t;
}

}  // namespace

// Turns the fields into the reader's texts, then either passes the request on or words the problem
// for the message box. Problems tied to one field start with its dialog label, so a bad distance
// reads: Distance, the typed text in quotes, a colon and the reader's reason.
std::variant<AccurateRequest, std::string> accurateRequestFromFields(
    const AccurateSweepFields& fields, bool onFloor) {
  std::variant<AccurateRequest, RequestProblem> read =
      readAccurateRequest(requestText(fields), onFloor);
  if (AccurateRequest* request = std::get_if<AccurateRequest>(&read)) return *request;
  const RequestProblem& p = std::get<RequestProblem>(read);
  switch (p.kind) {
    case RequestProblemKind::kBadValue:
      return label(p.field) + " \"" + p.text + "\": " + p.reason + ".";
    case RequestProblemKind::kFromAboveTo:
      return std::string("From lies above To.");
    case RequestProblemKind::kNeedsFarField:
      return label(p.field) + " needs the far field (or Normalize).";
    case RequestProblemKind::kNeedsFrequencySolver:
      return std::string("The dispersion belongs to the frequency solver, not to the time solver.");
  }
  return std::string();
}

// A remedy with a value becomes label, colon, value; one without a value becomes the label alone.
// completedText then joins these words to the refusal's own text.
std::string completedForDialog(const Refusal& refusal) {
  std::string words = label(refusal.remedy.field);
  if (!refusal.remedy.value.empty()) words += ": " + refusal.remedy.value;
  return completedText(refusal, words);
}

std::optional<AccurateRequest> runAccurateSweepDialog(QWidget* owner, AccurateSweepFields& fields,
                                                      bool onFloor) {
  // The dialog lives on the stack and exec() blocks until it closes, which is why the handlers
  // below may capture locals by reference. Widgets made without a parent get the dialog as theirs
  // once the form joins its layout.
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("accurateSweepDialog"));
  dialog.setWindowTitle(qt(kDialogCaption));
  auto* form = new QFormLayout;
  auto* solver = new QComboBox;
  solver->setObjectName(QStringLiteral("solver"));
  solver->addItem(qt(kTimeSolverText));
  solver->addItem(qt(kFrequencySolverText));
  // Index 1 must stay the frequency solver: the OK handler turns the index back into the flag by
  // the same rule.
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
  // A placeholder is only a hint and never becomes the field's text: a field left blank is passed
  // to the reader as an empty string. The hint for the angles follows onFloor, which is also
  // handed to the reader.
  distance->setPlaceholderText(QStringLiteral("the far-field limit at 1 m"));
  QLineEdit* angles = field(fields.angles, "angles");
  angles->setPlaceholderText(onFloor ? QStringLiteral("0:90:5") : QStringLiteral("0:180:5"));
  QCheckBox* normalize = box(
      fields.normalize, "&Normalize: the microphones at 2.83 V, and the far field", "normalize");
  QCheckBox* scale = box(fields.scaleMicsToOneMetre, "Scale the microphones to 2.83 V and &1 m",
                         "scaleMicsToOneMetre");
  auto* mass = new QComboBox;
  mass->setObjectName(QStringLiteral("movingMass"));
  for (const MassChoice& c : kMassChoices) {
    mass->addItem(qt(c.text), qt(movingMassName(c.convention)));
  }
  // findData gives -1 for a name that is not in the list; max turns that into 0, the datasheet
  // entry, so the box always has a selection to read back.
  mass->setCurrentIndex(std::max(0, mass->findData(qt(fields.movingMass))));
  // The letter after & in a row's label moves the focus to that row's field. The check boxes carry
  // their own text and letter, so their label is empty. No letter is used twice in this form, and
  // a new row needs one that is still free.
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
  form->addRow(QStringLiteral("Mo&ving mass"), mass);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  std::optional<AccurateRequest> chosen;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // OK is not wired to accept() directly: the texts are read and checked first, and only a valid
  // request closes the dialog.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    // Filled by position, so the order must match the members of AccurateSweepFields. Several
    // neighbours are all strings or all flags, and swapping two of them would still compile.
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
                             scale->isChecked(),
                             mass->currentData().toString().toStdString()};
    auto options = accurateRequestFromFields(read, onFloor);
    // Returning here leaves the dialog open with everything as typed; neither fields nor chosen
    // has been touched.
    if (auto* problem = std::get_if<std::string>(&options)) {
      platform::showMessageBox(&dialog, *problem, std::string(kDialogCaption));
      return;
    }
    // The caller's fields change only at this point, so Cancel keeps the texts of the last
    // accepted dialog, even after failed attempts with OK.
    fields = read;
    chosen = std::get<AccurateRequest>(options);
    dialog.accept();
  });
  dialog.exec();
  // Still empty unless the OK handler accepted a request, so Cancel, Escape and the close box all
  // return nothing.
  return chosen;
}

QWidget* showAccurateTable(QWidget* owner, const StudyResult& result) {
  auto* window = new QPlainTextEdit(owner);
  // The owner is the widget's parent, which would embed it there; this flag makes it a separate
  // window while the parent still deletes it.
  window->setWindowFlag(Qt::Window);
  window->setObjectName(QStringLiteral("accurateTable"));
  // Closing the window deletes it, so the returned pointer is valid only until then; a caller that
  // keeps it needs a guarded pointer such as QPointer.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(qt(kTableCaption));
  window->setReadOnly(true);
  // Without wrapping and in a fixed-width font, the columns of the plain-text table stay lined up.
  window->setLineWrapMode(QPlainTextEdit::NoWrap);
  window->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  window->setPlainText(QString::fromStdString(resultTable(result)));
  window->resize(kTableWidth, kTableHeight);
  window->show();
  return window;
}

}  // namespace zozava::app
