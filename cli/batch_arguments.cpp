// The batch runner's command line: every option of `sweep` and `validate`, declared once
// with CLI11, with its help text, its type and the options it needs or excludes.
#include <CLI/CLI.hpp>

#include "batch_console.h"
#include "batch_help.h"
#include "batch_runner.h"
#include "set_assignments.h"
#include "settings/driver_file.h"
#include "support/number_text.h"
#include "sweep/moving_mass.h"
#include "sweep/sweep_option_text.h"

namespace zozava::batch {
namespace {

// A whole number from `lo` to `hi`, read by the one strict decimal reader (no octal, no hex, no
// fraction, no trailing text, no overflow); the text handed on to CLI11 is the number's plain
// decimal, so that "010" means ten there too, as it does in the dialogs.
constexpr std::int32_t kMaxThreadsOption = 1024;
// 1 << 30 is 1073741824, the largest power of two an int32_t can hold. One step higher would
// overflow the type that wholeNumber takes its limits in.
constexpr std::int32_t kMaxMemoryBudgetMb = 1 << 30;

// CLI11 calls the lambda with the option's text and reads its answer: an empty string accepts, and
// anything else refuses with those words. The lambda also rewrites the text, so attach the result
// with transform(), as every use below does; check() would work on a copy and drop the rewrite.
// The empty first string adds nothing to the help's type column. The limits and the range text are
// captured by value because they outlive this call inside the option.
CLI::Validator wholeNumber(std::int32_t lo, std::int32_t hi) {
  const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [lo, hi, range](std::string& text) {
        const std::optional<std::int32_t> value = parseInt(text);
        // The empty test has to come first, since the two comparisons read the optional's value.
        // Both ends are allowed: with 1 to 1024, "1" and "1024" pass, while "0" gives "0" is not a
        // whole number from 1 to 1024, and so does a text that did not parse.
        if (!value || *value < lo || *value > hi) {
          return "\"" + text + "\" is not a whole number from " + range;
        }
        text = std::to_string(*value);
        // The empty string is CLI11's sign that the value passed; returning the number here
        // instead would be taken as an error message.
        return std::string();
      },
      "", "whole number");
}

// The project's version, as CMake's project() states it.
constexpr const char* kProgramVersion = ZOZAVA_VERSION;

// The numbers are typed out here, while the code returns the kExit constants, so a change to one
// must be made in the other too. The text closes the help of the program, of sweep and of
// validate; fields has kFieldsHelp in its place.
constexpr const char* kExitStatusHelp =
    "Exit status: 0 done; 1 the drawing, the driver file or the run was refused (a frequency "
    "whose numbers broke down included); 2 bad arguments (an unknown option, a bad or "
    "meaningless value, a missing input, an empty output path, an output onto an input or "
    "onto another output); 3 an output could not be written (found before the run when "
    "possible, else after it); 4 validate missed a target; 5 validate judged no target (every "
    "row shown only). An output path of - means stdout.";

// Real commands on the bundled files, as a reader copies them from the source folder; a
// line that would pass 78 columns goes on with a shell continuation instead.
constexpr const char* kTopExamples =
    "  zozava-batch sweep --enclosure examples/closed_box.bmp\n"
    "  zozava-batch sweep --enclosure examples/closed_box.bmp \\\n"
    "      --driver examples/woofer.driver --csv box.csv --chart box.png\n"
    "  zozava-batch validate --no-finer-cells --no-time-solver\n"
    "  zozava-batch fields\n";
// The layout inside these strings matters to footerText: it cuts them at '\n' and takes the
// leading spaces as a line's indent, two for a command and six for its continuation.
constexpr const char* kSweepExamples =
    "  zozava-batch sweep --enclosure examples/closed_box.bmp --csv box.csv\n"
    "  zozava-batch sweep --enclosure examples/closed_box.bmp \\\n"
    "      --driver examples/woofer.driver --chart box.png --labels --field field.png\n"
    "  zozava-batch sweep --enclosure examples/closed_box.bmp \\\n"
    "      --driver examples/woofer.driver --accurate --far-field --zma box.zma\n";
constexpr const char* kValidateExamples =
    "  zozava-batch validate\n"
    "  zozava-batch validate --no-finer-cells --no-time-solver\n"
    "  zozava-batch validate --lumped --plot lumped.png\n"
    "  zozava-batch validate --enclosure examples/closed_box.bmp \\\n"
    "      --driver examples/woofer.driver\n";
constexpr const char* kFieldsExamples =
    "  zozava-batch fields\n"
    "  zozava-batch sweep --enclosure examples/closed_box.bmp --set cellSize=0.02\n";
// What the driver's Mms holds, in both commands' help.
constexpr const char* kMovingMassType = "datasheet|baffled|bare";
// Only sweep shows this text. The option of the same name in validate has its own wording, but
// shares kMovingMassType and movingMassChoices() with this one.
constexpr const char* kMovingMassHelp =
    "Accuracy mode: what the driver's Mms holds. datasheet (the default): it was measured in "
    "free air and includes the air load of both faces, so the run takes off the drawn disc's "
    "free-air load (solved on the same cells) and lets the drawing load the diaphragm; baffled: "
    "the same for a driver measured in an infinite baffle; bare: Mms is the diaphragm's alone, "
    "as the built-in sweep takes it. Every file's comments say which was used";

// The accepted words come from movingMassName, so they cannot drift from the names the rest of the
// program uses. The words shown in the help, kMovingMassType, are a separate literal: a new
// convention must be added there and in this list.
std::vector<std::string> movingMassChoices() {
  return {std::string(movingMassName(MovingMassConvention::kDatasheet)),
          std::string(movingMassName(MovingMassConvention::kBaffled)),
          std::string(movingMassName(MovingMassConvention::kBare))};
}

constexpr const char* kFieldsHelp =
    "Each field is given to a sweep as --set NAME=VALUE in the SI unit shown (sd in m^2, mms in "
    "kg, le in H, xmax in m; the driver file and --driver-ts take a datasheet's cm^2, g, mH and "
    "mm); DEFAULT is its value before the drawing and the driver file change it.";

// CLI11's help with every description wrapped to the terminal under its column, instead of
// one line as long as the text.
class WrappingFormatter final : public CLI::Formatter {
 public:
  // The left column gets a third of the terminal, but at least 12 and at most 30 characters: width
  // 80 gives 26, width 30 gives 12 instead of 10, and width 120 gives 30 instead of 40. The value
  // is stored in CLI11's base class, from where column() reads it back for the entries below.
  explicit WrappingFormatter(int width) : width_(width) {
    column_width(static_cast<std::size_t>(std::clamp(width / 3, 12, 30)));
  }
  // CLI11 calls this once for an option it lists. The base class still builds the three pieces
  // (the names, the type with marks such as REQUIRED, and the description); just the layout in two
  // columns is replaced.
  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    return twoColumnEntry(make_option_name(opt, is_positional) + make_option_opts(opt),
                          make_option_desc(opt), width_, column());
  }
  // The true asks CLI11 for the command's aliases along with its name. The entry uses the same
  // column as the options, so that commands and options line up.
  std::string make_subcommand(const CLI::App* sub) const override {
    return twoColumnEntry(sub->get_display_name(true), sub->get_description(), width_, column());
  }
  // An empty description is handed back as it is, so that no stray blank line appears; any other
  // text is wrapped from the left edge and ended with a newline.
  std::string make_description(const CLI::App* app) const override {
    const std::string& text = app->get_description();
    return text.empty() ? text : wrapText(text, width_, 0, 0) + "\n";
  }

 private:
  // CLI11 keeps the width as a size_t, while the wrapping code here counts in int. The
  // constructor's bound of 30 keeps the cast from losing anything.
  int column() const { return static_cast<int>(get_column_width()); }
  int width_;
};

// A paragraph wrapped to `width`, then "Examples:" and the commands as written, each wrapped
// only where the terminal is narrower than the line.
std::string footerText(std::string_view paragraph, std::string_view examples, int width) {
  std::string text = wrapText(paragraph, width, 0, 0) + "\n\nExamples:\n";
  // The view is shortened from the front by one line per pass, until nothing is left. The literals
  // behind it are not touched.
  while (!examples.empty()) {
    const std::size_t end = examples.find('\n');
    const std::string_view line = examples.substr(0, end);
    const std::size_t indent = line.find_first_not_of(' ');
    // A line that fits is copied unchanged, shell continuation included. A line that is empty or
    // all spaces has no first non-space character, so indent is npos; it must take this branch
    // too, because substr(npos) in the other one would throw std::out_of_range.
    if (static_cast<int>(line.size()) <= width || indent == std::string_view::npos) {
      text.append(line);
    } else {
      // The indent is written by hand because the text given to wrapText starts after it. The
      // wrapped rest goes four columns deeper than the line itself: a command indented by 2 passes
      // 2 and 6, a continuation indented by 6 passes 6 and 10.
      text.append(indent, ' ');
      text += wrapText(line.substr(indent), width, static_cast<int>(indent),
                       static_cast<int>(indent) + 4);
    }
    text += '\n';
    // A last line without '\n' has end == npos, and then the whole rest is removed. Without that
    // case npos + 1 would wrap round to 0, nothing would be removed and the loop would not end.
    examples.remove_prefix(end == std::string_view::npos ? examples.size() : end + 1);
  }
  return text;
}

// The help of a subcommand under the whole command's name: CLI11 names only the subcommand
// in its usage line, and a reader wants what to type.
std::string subcommandHelp(const CLI::App& sub) {
  std::string help = sub.help();
  const std::string usage = "Usage: " + sub.get_name();
  // For sweep, "Usage: sweep" becomes "Usage: zozava-batch sweep". Only the first match is
  // replaced, and if CLI11 words its usage line in another way the help is returned unchanged
  // instead of failing.
  if (const auto at = help.find(usage); at != std::string::npos) {
    help.replace(at, usage.size(), "Usage: zozava-batch " + sub.get_name());
  }
  return help;
}

// The first argument CLI11 could not place: an option (its name without any =VALUE) or a
// word; empty when every argument found its place.
std::string firstUnplaced(const CLI::App& app) {
  // The true makes CLI11 include what its parsed subcommands left over, which is where a misspelt
  // sweep option ends up. Both paths of the body return, so the loop looks at the first leftover
  // at most.
  for (const std::string& extra : app.remaining(true)) {
    // rfind with position 0 tests just the start of the text. A lone "-" is reported as a word and
    // not as an option, in line with its use as a path meaning stdout.
    if (extra.rfind('-', 0) == 0 && extra.size() > 1) {
      // "--thread=4" is reported as "unknown option --thread". Without an '=' find gives npos, and
      // substr then keeps the whole text.
      return "unknown option " + extra.substr(0, extra.find('='));
    }
    return "unexpected argument " + extra;
  }
  return {};
}

}  // namespace

// The result holds sweep's options, validate's options and an exit status, with at most one of the
// two filled. When both are empty there is nothing to run: help, a version or the field list has
// gone to `out`, or a refusal to `err`, and the caller has just the status to pass on. The work
// goes in three stages: declare the options, let CLI11 parse, then check by hand the rules that
// CLI11 cannot express or would let through.
ParsedArguments parseBatchArguments(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int width) {
  // The options below are bound to this object's members by reference and CLI11 writes to them
  // during the parse, so it must stay in place until then. Members whose option is not given keep
  // their initial values.
  BatchOptions o;
  CLI::App app{
      "zozava-batch: runs the loudspeaker enclosure simulation without a window and prints "
      "the response table (SPL at the microphones and the driver's impedance per frequency)."};
  app.name("zozava-batch");
  // This has to come before the first add_subcommand: CLI11 copies the formatter into a subcommand
  // when it is created, so a later call would leave the subcommands' help unwrapped.
  app.formatter(std::make_shared<WrappingFormatter>(width));
  app.footer(footerText(kExitStatusHelp, kTopExamples, width));
  app.set_version_flag("--version", std::string(kProgramName) + " " + kProgramVersion,
                       "Print the program's name and version and exit");
  // Exactly one command is required. The code after the parse relies on it: at most one of sweep,
  // validate and fields can be parsed, and when fields and validate are ruled out, sweep is what
  // remains.
  app.require_subcommand(1);
  CLI::App* sweep = app.add_subcommand(
      "sweep", "A sweep run: 40 frequencies from 10 Hz upward in sixth-octave steps.");
  sweep->footer(footerText(kExitStatusHelp, kSweepExamples, width));
  // Both commands' --quiet write to this one variable, which works because a single command runs.
  // --verbose is declared for sweep alone, so validate runs either quiet or normal.
  bool quiet = false;
  bool verbose = false;
  // The pointers to options are kept where a later rule needs them, either to tie options together
  // or to ask count() whether the user gave one. required() is satisfied by an empty value as
  // well, so '' is refused after the parse.
  CLI::Option* sweepEnclosure =
      sweep
          ->add_option("--enclosure", o.enclosure,
                       "The enclosure drawing: a 24-bit uncompressed BMP, one pixel per cell")
          ->required()
          ->type_name("FILE.bmp");
  bool floorFlag = false;
  bool noFloorFlag = false;
  CLI::Option* floor =
      sweep->add_flag("--floor", floorFlag, "Stand the drawing on a rigid floor (the default)");
  CLI::Option* noFloor = sweep->add_flag("--no-floor", noFloorFlag,
                                         "Let the drawing float with 100 cells of air below it");
  // CLI11 applies an exclusion in both directions, so one call is enough. The floor is the
  // default, hence the result is later taken from noFloorFlag alone; --floor lets a command line
  // state the default and conflicts with its opposite.
  floor->excludes(noFloor);
  CLI::Option* sweepDriver =
      sweep
          ->add_option("--driver", o.driverFile,
                       "A driver file to load: the binary one of 28 bytes, or text lines "
                       "NAME = VALUE in datasheet units (sd cm^2, re Ohm, then mms g, cms mm/N, "
                       "rms kg/s, bl T m or fs Hz, vas litres and two of qts, qms, qes, with mms "
                       "and bl as checks; optional le, l2 mH, r2 Ohm, xmax mm, pe W, rg Ohm)")
          ->type_name("FILE");
  // CLI11 stores the list as one text and judges nothing in it. The one check made here is for an
  // empty list, after the parse.
  CLI::Option* driverTs =
      sweep
          ->add_option(
              "--driver-ts", o.driverTs,
              "The driver from its datasheet: the text driver file's names and units as "
              "NAME=VALUE items, fs Hz, vas litres and two of qts, qms, qes (or mms, cms, "
              "rms, bl), with sd cm^2 and re Ohm (left out: the settings' or --set's), mms g "
              "and bl T m as checks, le and l2 mH, r2 Ohm, xmax mm, pe W; Mms, Cms, Rms and "
              "BL are computed as the driver dialog's Calculate does. A value no real driver "
              "has is warned of (a unit slip)")
          ->type_name("fs=F,vas=L,qts=Q,qes=Q[,sd=CM2,re=R,le=MH,...]");
  // expected(1) lets one --set take a single item; a vector option would otherwise swallow the
  // words that follow it. TakeAll gathers the repeats: --set cellSize=0.02 --set sd=0.02 leaves
  // two entries, in the order typed. --mic below is built the same way.
  sweep
      ->add_option("--set", o.assignments,
                   "Assign a settings field by its name in the code (repeatable), in the SI unit "
                   "that zozava-batch fields lists (sd in m^2, mms in kg, le in H: not the "
                   "datasheet's units of --driver and --driver-ts), e.g. cellSize=0.02; applied "
                   "after the drawing and the driver")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* csv =
      sweep
          ->add_option("--csv", o.csvPath,
                       "Write the response table as CSV (-: to stdout, instead of the table)")
          ->type_name("OUT.csv");
  sweep->add_option("--threads", o.threads, "Worker threads (default: every core)")
      ->type_name("N")
      ->transform(wholeNumber(1, kMaxThreadsOption));
  // The limits in this text are formatted from the constants themselves, so the help follows when
  // they change. The last one is held in seconds and divided by 60 to show whole minutes: 1800
  // would read as 30.
  sweep->add_flag("--allow-long-run", o.allowLongRun,
                  "Run a sweep estimated at more than about an hour, which is refused otherwise: "
                  "more than " +
                      formatG9(kMaxCellUpdatesUnasked) + " cell updates of the built-in sweep or " +
                      formatG9(kMaxAccurateCellUpdatesUnasked) +
                      " of the time solver (an hour on one thread), or more than " +
                      formatFixed(kMaxFrequencySolverSecondsUnasked / 60.0, 0) +
                      " minutes of the frequency solver on its threads");
  sweep
      ->add_option("--memory-budget", o.memoryBudgetMb,
                   "Memory in MB that the run may hold (with the frequency solver: the program, "
                   "what the frequencies share and those running at once); fewer run at once "
                   "when more would not fit, and a run not even one fits is refused before it "
                   "starts (default: half of the machine's)")
      ->type_name("MB")
      ->transform(wholeNumber(1, kMaxMemoryBudgetMb));
  CLI::Option* chart = sweep->add_option("--chart", o.chartPath, "Write the response chart as PNG")
                           ->type_name("OUT.png");
  // needs() works one way: --labels without --chart is refused by CLI11, while --chart alone is
  // fine.
  sweep->add_flag("--labels", o.labels, "Draw the chart's axis labels around it, as the window")
      ->needs(chart);
  CLI::Option* field =
      sweep
          ->add_option("--field", o.fieldPath,
                       "Write the last field picture with the microphone markers as PNG")
          ->type_name("OUT.png");
  CLI::Option* frd =
      sweep
          ->add_option(
              "--frd", o.frdFolder,
              "Accuracy mode: write one FRD file per channel into this folder, each name "
              "beginning with the drawing's (box.bmp: box_mic0.frd .. box_mic8.frd, then the "
              "--mic microphones; with the far field also box_polar_000.frd .., box_power.frd "
              "and box_di.frd): frequency, level in dB, phase in degrees")
          ->type_name("DIR");
  CLI::Option* zma =
      sweep
          ->add_option("--zma", o.zmaPath,
                       "Accuracy mode: write the impedance as a ZMA file: frequency, Ohm, phase "
                       "in degrees")
          ->type_name("FILE");
  CLI::Option* accurate = sweep->add_flag(
      "--accurate", o.accurate,
      "Accuracy mode: every frequency's steady state, solved directly (or, with --solver time, "
      "run until it has settled and measured by its fundamental over whole periods), on a "
      "double-precision grid with matched absorbing edges and the diaphragm coupled by the "
      "areas it actually drives; levels in dB SPL re "
      "20 uPa, the impedance with its phase, the diaphragm's peak excursion. The CSV header is "
      "frequency,L0,...,L8,impedance,impedancePhaseDeg,excursionMm, one column per --mic, then "
      "settled (1 or 0)");
  // Both exclusions belong to --accurate, as excludes() returns the option it was called on.
  // --labels is shut out as well, without being named: it needs --chart, which cannot stand beside
  // --accurate.
  accurate->excludes(chart)->excludes(field);
  // needs(accurate), repeated on the options from here down to --dispersion, makes CLI11 refuse
  // them when --accurate is missing. The checks after the parse can therefore leave that case out,
  // and a new option of this mode should carry it too.
  sweep
      ->add_option("--points-per-octave", o.request.pointsPerOctave,
                   "Accuracy mode: frequencies FROM x 2^(n/N) up to TO (default: the default "
                   "sweep's 40 sixth-octave frequencies)")
      ->type_name("N")
      ->transform(wholeNumber(1, kMaxPointsPerOctave))
      ->needs(accurate);
  CLI::Option* from = sweep
                          ->add_option("--from", o.request.fromHz,
                                       "Accuracy mode: lowest frequency in Hz (default 10)")
                          ->type_name("F")
                          ->needs(accurate);
  CLI::Option* to = sweep
                        ->add_option("--to", o.request.toHz,
                                     "Accuracy mode: highest frequency in Hz (default 1000)")
                        ->type_name("F")
                        ->needs(accurate);
  // R,Z reaches the request as one text, since no delimiter is set that would split it at the
  // comma.
  sweep
      ->add_option("--mic", o.request.microphones,
                   "Accuracy mode: one more microphone at radial index R and axial index Z "
                   "(cells of the room, repeatable); it gets its own CSV column and FRD file")
      ->type_name("R,Z")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->needs(accurate);
  // This flag also turns the far field on after the parse, which is why the options that depend on
  // --far-field accept either of the two.
  sweep
      ->add_flag("--normalize", o.request.normalize,
                 "Accuracy mode: every level of the run at 2.83 V rms from the amplifier, the "
                 "microphones where they stand (their phase stays absolute), and the far field "
                 "(--far-field), whose on-axis level at 1 m is the CSV's onAxisFarDb")
      ->needs(accurate);
  sweep
      ->add_flag("--scale-mics-to-1m", o.request.scaleToOneMetre,
                 "Accuracy mode: scale every microphone's level to 2.83 V rms and to 1 m from "
                 "the diaphragm's centre as 1/r (meaningful only for microphones in the far "
                 "field)")
      ->needs(accurate);
  sweep
      ->add_flag("--far-field", o.request.farField,
                 "Accuracy mode: the far field from the pressure and "
                 "velocity on a closed surface around the drawing (the floor a mirror when "
                 "the drawing stands on it); the CSV gains onAxisFarDb,onAxisFarPhaseDeg,"
                 "groupDelayMs,powerDb,directivityIndexDb,listeningWindowDb after settled; "
                 "its levels at the run's voltage like every other level (sourceRmsVoltage, "
                 "2.81 V from start-up), or 2.83 V with --normalize or --scale-mics-to-1m")
      ->needs(accurate);
  // This option and the four after it need the far field, but that is not declared with needs():
  // the far field can come from --far-field or from --normalize, and needs() would insist on the
  // one named. The choice between the two is checked by hand at the end of the function.
  CLI::Option* distance =
      sweep
          ->add_option("--distance", o.request.distance,
                       "With --far-field: the levels R metres from the diaphragm's front-face "
                       "centre (the exact ring integral) instead of the far-field limit at 1 m")
          ->type_name("R")
          ->needs(accurate);
  // The default depends on the floor, so the reader of this text has to be told whether the
  // drawing stands on one; the check for an empty value below passes that on as !noFloorFlag.
  CLI::Option* angles =
      sweep
          ->add_option("--angles", o.request.angles,
                       "With --far-field: the polar angles from the +z axis in whole degrees "
                       "(default 0:180:5, 0:90:5 on a floor)")
          ->type_name("FROM:TO:STEP")
          ->needs(accurate);
  CLI::Option* polarCsv =
      sweep
          ->add_option("--polar-csv", o.polarCsvPath,
                       "With --far-field: the polar response as CSV, frequency,angleDeg,levelDb,"
                       "phaseDeg (dB SPL re 20 uPa, phase relative to the reference point)")
          ->type_name("OUT.csv")
          ->needs(accurate);
  CLI::Option* polarMap =
      sweep
          ->add_option("--polar-map", o.polarMapPath,
                       "With --far-field: the polar map as PNG, the level against the on-axis "
                       "level over frequency and angle, with 6 dB contours")
          ->type_name("OUT.png")
          ->needs(accurate);
  // validate has a --plot of its own with another meaning. The two do not clash, because CLI11
  // keeps a separate set of options per subcommand; the later checks tell them apart as farPlot
  // and plot.
  CLI::Option* farPlot =
      sweep
          ->add_option("--plot", o.farFieldPlotPath,
                       "With --far-field: the on-axis level, the listening window, the sound "
                       "power and the directivity index against frequency as PNG")
          ->type_name("OUT.png")
          ->needs(accurate);

  // The accepted words come from solverText, so they match the program's own names; the
  // frequency|time shown in the help is typed by hand. IsMember compares exactly here, so "Time"
  // is refused, and so is an empty value, which is why --solver is absent from the empty-value
  // checks below.
  sweep
      ->add_option("--solver", o.request.solver,
                   "Accuracy mode: how each frequency's steady state is found: frequency (the "
                   "default) solves the grid's steady-state equations directly, a sparse "
                   "factorisation per frequency; time runs the same grid until it settles, "
                   "some eight times slower, with the same rows and columns")
      ->type_name("frequency|time")
      ->check(CLI::IsMember(
          {solverText(AccurateSolverKind::kFrequency), solverText(AccurateSolverKind::kTime)}))
      ->needs(accurate);
  sweep->add_option("--moving-mass", o.request.movingMass, kMovingMassHelp)
      ->type_name(kMovingMassType)
      ->check(CLI::IsMember(movingMassChoices()))
      ->needs(accurate);
  sweep
      ->add_flag("--dispersion", o.request.dispersion,
                 "With the frequency solver: put in the dispersion of the time step that "
                 "--solver time takes at each frequency, so that the two solvers' rows can be "
                 "compared exactly")
      ->needs(accurate);

  // Declared before --verbose, which needs the pointer to exclude it.
  CLI::Option* sweepQuiet =
      sweep->add_flag("--quiet,-q", quiet,
                      "No progress line and no notices: only errors and the outputs asked for");
  sweep
      ->add_flag("--verbose,-v", verbose,
                 "Also the drawing's import lines (its width, its height, imported)")
      ->excludes(sweepQuiet);

  ValidateOptions v;
  // The options of this command fill their own structure. Several names are the same as sweep's
  // (--enclosure, --driver, --threads), but they are separate options with separate targets.
  CLI::App* validate = app.add_subcommand(
      "validate",
      "The accuracy mode (frequency-domain solver) against references written apart from it: "
      "closed boxes of 10, 25 and 80 L with two drivers against the exact closed-cylinder "
      "reference (flush in a large floor, and standing on it), a vented box against its "
      "lumped circuit and a driven pipe against the transmission line, at 1 cm and 0.5 cm "
      "cells, with the time-domain solver on a few frequencies of each closed box flush, the "
      "vented box and the pipe (near fc and away from it, around fb and the peaks, at the "
      "minima); and the far field at 1 cm: a "
      "piston flush in a floor against the baffled piston, a rigid sphere driven by a cap at "
      "its pole against the exact series, a closed box built into the floor against the "
      "half-space monopole of its volume velocity and standing on it against that monopole "
      "plus its floor image; and the moving mass: the grid's air load on discs alone against "
      "the thin disc's, closed boxes of a 4\", the bundled and the built-in driver and a 15\" "
      "flush with the exact load their datasheet Mms holds taken off, and the drivers alone in "
      "free air against their datasheet fs and Qts. --enclosure runs a drawing of "
      "one's own instead; --lumped the older check of one closed box against the lumped "
      "closed-box model. Exit status 0 when every target is met, 4 when one is missed, 5 when "
      "no row had a target to judge.");
  validate->footer(footerText(kExitStatusHelp, kValidateExamples, width));
  validate->add_flag("--quiet,-q", quiet,
                     "No progress line: only errors, the table and the outputs asked for");
  CLI::Option* plot =
      validate
          ->add_option("--plot", v.plotPath,
                       "With --lumped: write |Z| and its phase, model and simulation, as PNG")
          ->type_name("OUT.png");
  CLI::Option* validateEnclosure =
      validate
          ->add_option("--enclosure", v.enclosure,
                       "A drawing of one's own instead of the table (with --lumped: instead of the "
                       "bundled closed_box.bmp)")
          ->type_name("FILE.bmp");
  // Kept as text like sweep's --from and --to: here it is checked just for being empty and for
  // standing beside --lumped.
  CLI::Option* cellSize =
      validate
          ->add_option(
              "--cell-size", v.cellSize,
              "With --lumped: cell size in metres (default 0.01, the drawing's own scale; a "
              "coarser cell "
              "makes a larger box and a quicker, rougher check)")
          ->type_name("M");
  // The three --no- flags of this command are read into locals and turned round after the parse,
  // because the structure states what to include and not what to leave out.
  bool noFarField = false;
  validate->add_flag("--no-far-field", noFarField, "With --lumped: leave out the far-field cases");
  validate->add_flag("--lumped", v.lumped,
                     "The lumped closed-box check of one closed box (with --plot, --cell-size)");
  CLI::Option* validateDriver =
      validate
          ->add_option("--driver", v.driverFile,
                       "With --enclosure: the driver file (default: the bundled woofer)")
          ->type_name("FILE");
  // The pointer is kept so that --lumped can refuse the option whenever it is given, even with the
  // default word, which the stored text alone would not reveal.
  CLI::Option* validateMass =
      validate
          ->add_option("--moving-mass", v.movingMass,
                       "What the drivers' Mms holds in the datasheet cases of the table and in "
                       "--enclosure's run (default datasheet; the references take the exact air "
                       "load off it); the other cases' drivers are given by their bare mass, which "
                       "their references take")
          ->type_name(kMovingMassType)
          ->check(CLI::IsMember(movingMassChoices()));
  bool noFiner = false, noTime = false;
  validate->add_flag("--no-finer-cells", noFiner, "Leave out the 0.5 cm runs");
  validate->add_flag("--no-time-solver", noTime, "Leave out the time-domain cross-check");
  validate->add_option("--threads", v.threads, "Worker threads (default: every core)")
      ->type_name("N")
      ->transform(wholeNumber(1, kMaxThreadsOption));
  validate
      ->add_option("--memory-budget", v.memoryBudgetMb,
                   "Memory in MB the table's sweeps may hold at once; a drawing too large for "
                   "it is refused before it runs (default: half of the machine's)")
      ->type_name("MB")
      ->transform(wholeNumber(1, kMaxMemoryBudgetMb));

  CLI::App* fields = app.add_subcommand(
      "fields", "Every field that --set assigns, with its unit, accepted values and default.");
  // The footer explains the units in place of the exit statuses, which say little about a command
  // that just prints a list.
  fields->footer(footerText(kFieldsHelp, kFieldsExamples, width));

  // This overload of parse() takes the arguments without the program's name, last one first: sweep
  // --enclosure a.bmp goes in as a.bmp, --enclosure, sweep. It also consumes the vector, hence the
  // copy.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 pops from the back
  try {
    // CLI11 reports help and version requests by throwing, and both types derive from ParseError.
    // Their handlers must stay above the one for ParseError, or --help would be printed as a
    // refusal with the status for bad arguments.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // "sweep --help" prints sweep's help and a bare "--help" the program's. CLI11 acts on the help
    // flag before it looks for required options, so a missing --enclosure does not get in the way.
    CLI::App* asked = validate->parsed() ? validate
                      : sweep->parsed()  ? sweep
                      : fields->parsed() ? fields
                                         : nullptr;
    out << fitLines(asked != nullptr ? subcommandHelp(*asked) : app.help(), width);
    return {std::nullopt, std::nullopt, kExitOk};
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return {std::nullopt, std::nullopt, kExitOk};
  } catch (const CLI::ParseError& e) {
    // An argument of no option is what the user most needs to hear about: CLI11 would
    // otherwise report a required option that a misspelt one left missing.
    std::string problem = firstUnplaced(app);
    // For "sweep --enclosur a.bmp" CLI11 would say that --enclosure is required; the user reads
    // "unknown option --enclosur" instead. CLI11's own words are used when nothing was left over,
    // as for a value out of range.
    if (problem.empty()) problem = e.what();
    // With no command recognised, as after "swep", there is no command help to point to, so the
    // three commands are named instead.
    if (!sweep->parsed() && !validate->parsed() && !fields->parsed()) {
      err << kProgram << problem << "\n"
          << kProgram << "the commands are sweep, validate and fields; see zozava-batch --help\n";
    } else {
      // The last case can be taken as sweep because the test above has ruled out that none was
      // parsed.
      const char* command = validate->parsed() ? "validate" : fields->parsed() ? "fields" : "sweep";
      err << kProgram << problem << "\n"
          << kProgram << "see zozava-batch " << command << " --help\n";
    }
    return {std::nullopt, std::nullopt, kExitBadArguments};
  }
  // fields leaves here, before the checks below, which concern the options of the other two
  // commands.
  if (fields->parsed()) {
    out << setFieldsListing(width);
    return {std::nullopt, std::nullopt, kExitOk};
  }
  // Quiet is tested first, though CLI11 has already refused a sweep that asks for both.
  const Verbosity verbosity = quiet     ? Verbosity::kQuiet
                              : verbose ? Verbosity::kVerbose
                                        : Verbosity::kNormal;
  // CLI11 takes '' as a value; left empty, it would mean "not given" and be ignored silently.
  for (const CLI::Option* output :
       {csv, chart, field, frd, zma, plot, polarCsv, polarMap, farPlot}) {
    // One loop serves both commands: options of the command that did not run have a count of 0 and
    // are passed over. A path of "-" is not empty and goes through.
    if (output->count() > 0 && output->as<std::string>().empty()) {
      err << kProgram << output->get_name() << ": the path is empty\n";
      return {std::nullopt, std::nullopt, kExitBadArguments};
    }
  }
  // An empty path given to an input would otherwise read as the option left out (the bundled
  // drawing, the built-in driver) or as a file that cannot be opened.
  for (const auto& [option, path] :
       {std::pair<CLI::Option*, const std::string&>{sweepEnclosure, o.enclosure},
        {sweepDriver, o.driverFile},
        {validateEnclosure, v.enclosure},
        {validateDriver, v.driverFile}}) {
    // The pairs hold references, so path is the text that the parse stored in the options.
    // badArgument reports to err, and its return value fills the status slot directly.
    if (option->count() > 0 && path.empty()) {
      return {std::nullopt, std::nullopt,
              badArgument(err, option->get_name() + ": the path is empty; name a file")};
    }
  }
  // An empty value would read as the option left out (its default), without a word: refused as
  // the option's own reader refuses any text that is not a value.
  const std::pair<const CLI::Option*, std::string> readers[] = {
      {from, std::get<std::string>(readFrequencyText(""))},
      {to, std::get<std::string>(readFrequencyText(""))},
      {distance, std::get<std::string>(readDistanceText(""))},
      {angles, std::get<std::string>(readAnglesText("", !noFloorFlag))},
      {cellSize, kNotACellSize},
  };
  // Building the table runs each reader on an empty text even when its option was not given, and
  // std::get takes the refusal out of the result. Those readers must therefore go on refusing an
  // empty text.
  for (const auto& [option, reason] : readers) {
    // as<std::string>() asks CLI11 for the value as the user typed it, so the test does not depend
    // on the member the option writes to.
    if (option->count() > 0 && option->as<std::string>().empty()) {
      return {std::nullopt, std::nullopt,
              badArgument(err, option->get_name() + " " + kEmptyValueShown + ": " + reason)};
    }
  }
  // The wording comes from the check of the list itself where that names a problem with an empty
  // text; kEmptyDriverList stands in where it does not.
  if (driverTs->count() > 0 && o.driverTs.empty()) {
    return {std::nullopt, std::nullopt,
            badArgument(err, std::string("--driver-ts ") + kEmptyValueShown + ": " +
                                 driverListProblem("").value_or(kEmptyDriverList))};
  }
  if (validate->parsed()) {
    v.farField = !noFarField;
    v.finerCells = !noFiner;
    v.timeSolver = !noTime;
    v.verbosity = verbosity;
    // Testing cellSize for being empty is enough to know whether it was given, because an empty
    // --cell-size has already been refused above. For example, "validate --plot a.png" without
    // --lumped ends here with the status for bad arguments.
    if (!v.lumped && (plot->count() > 0 || noFarField || !v.cellSize.empty())) {
      err << kProgram << "--plot, --cell-size and --no-far-field belong to validate --lumped\n";
      return {std::nullopt, std::nullopt, kExitBadArguments};
    }
    // The lumped check's built-in driver is given by its bare mass, which its model takes.
    if (v.lumped && validateMass->count() > 0) {
      err << kProgram << "--moving-mass belongs to the table and to --enclosure, not to --lumped\n";
      return {std::nullopt, std::nullopt, kExitBadArguments};
    }
    return {std::nullopt, v, kExitOk};
  }
  // Only sweep gets this far, since fields and validate have returned.
  o.onFloor = !noFloorFlag;
  o.verbosity = verbosity;
  // This has to come before the loop below: "--accurate --normalize --distance 2" is valid without
  // --far-field, and would be refused if the flag were set later.
  if (o.request.normalize) o.request.farField = true;
  for (const CLI::Option* option : {distance, angles, polarCsv, polarMap, farPlot}) {
    // count() is tested and not the stored text, so the rule applies to what the user typed and
    // leaves defaults alone.
    if (option->count() > 0 && !o.request.farField) {
      return {std::nullopt, std::nullopt,
              badArgument(err, option->get_name() + " needs --far-field (or --normalize)")};
    }
  }
  return {o, std::nullopt, kExitOk};
}

}  // namespace zozava::batch
