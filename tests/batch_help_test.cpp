// The batch runner's command line as a Unix user meets it: the help wrapped to the terminal
// with its examples (each one a command that parses), --version, the `fields` listing, the
// width it wraps to, and the lines it rewrites in place on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "batch_console.h"
#include "batch_help.h"
#include "batch_runner.h"
#include "batch_test_support.h"
#include "set_assignments.h"
#include "settings/settings_registry.h"

namespace zozava::batch {
namespace {

const std::vector<std::vector<std::string>> kHelpPages = {
    {"--help"}, {"sweep", "--help"}, {"validate", "--help"}, {"fields", "--help"}};

std::string helpAt(const std::vector<std::string>& args, int width) {
  std::ostringstream out, err;
  const ParsedArguments parsed = parseBatchArguments(args, out, err, width);
  EXPECT_EQ(parsed.exitStatus, kExitOk) << err.str();
  EXPECT_EQ(err.str(), "");
  return out.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The characters of a text but its spaces and line breaks, sorted: the same for two texts
// that differ only in where their lines break (CLI11 lists an option's exclusions in no fixed
// order, so the order is not compared).
std::string withoutSpace(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  std::sort(text.begin(), text.end());
  return text;
}

TEST(BatchHelpTest, EveryPageFitsItsWidthAndKeepsEveryWord) {
  for (const auto& page : kHelpPages) {
    SCOPED_TRACE(::testing::PrintToString(page));
    const std::string wide = helpAt(page, 400);
    for (int width : {80, 64, 50, 40, 20}) {
      SCOPED_TRACE(width);
      const std::string help = helpAt(page, width);
      for (const std::string& line : linesOf(help)) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      }
      // Wrapping only moves line breaks (and cuts a word wider than the room it has): nothing
      // is lost or said twice.
      EXPECT_EQ(withoutSpace(help), withoutSpace(wide));
    }
    EXPECT_NE(wide.find("Usage: zozava-batch"), std::string::npos);
  }
  // A description goes on under its column, not from the margin.
  const std::vector<std::string> sweep = linesOf(helpAt({"sweep", "--help"}, 80));
  const auto driver = std::find_if(sweep.begin(), sweep.end(), [](const std::string& l) {
    return l.rfind("  --driver FILE ", 0) == 0;
  });
  ASSERT_NE(driver, sweep.end());
  const std::size_t column = driver->find("A driver file");
  ASSERT_NE(column, std::string::npos);
  EXPECT_EQ((driver + 1)->find_first_not_of(' '), column) << *(driver + 1);
  // So does a command's long description, every line of it.
  const std::vector<std::string> top = linesOf(helpAt({"--help"}, 80));
  auto line = std::find_if(top.begin(), top.end(),
                           [](const std::string& l) { return l.rfind("  validate ", 0) == 0; });
  ASSERT_NE(line, top.end());
  const std::size_t validateColumn = line->find("The accuracy mode");
  ASSERT_NE(validateColumn, std::string::npos) << *line;
  int continued = 0;
  for (++line; line != top.end() && line->rfind("   ", 0) == 0; ++line, ++continued) {
    EXPECT_EQ(line->find_first_not_of(' '), validateColumn) << *line;
  }
  EXPECT_GT(continued, 5);
}

// Every command under "Examples:" (a line ending in '\' goes on on the next) parses as given.
TEST(BatchHelpTest, TheExamplesAreCommandsThatParse) {
  for (const auto& page : kHelpPages) {
    SCOPED_TRACE(::testing::PrintToString(page));
    const std::string help = helpAt(page, 80);
    const std::size_t at = help.find("\nExamples:\n");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> commands;
    bool goesOn = false;
    for (std::string line : linesOf(help.substr(at + 11))) {
      if (line.empty()) break;
      const bool continued = line.back() == '\\';
      if (continued) line.pop_back();
      if (goesOn) {
        commands.back() += " " + line;
      } else {
        commands.push_back(line);
      }
      goesOn = continued;
    }
    EXPECT_GE(commands.size(), 2u);
    EXPECT_LE(commands.size(), 4u);
    for (const std::string& command : commands) {
      SCOPED_TRACE(command);
      std::vector<std::string> args = wordsOf(command);
      ASSERT_GE(args.size(), 2u);
      EXPECT_EQ(args.front(), "zozava-batch");
      if (page.size() > 1 && commands.front() == command) {
        EXPECT_EQ(args[1], page.front());  // the page's own command comes first
      }
      args.erase(args.begin());
      std::ostringstream out, err;
      const ParsedArguments parsed = parseBatchArguments(args, out, err);
      EXPECT_EQ(parsed.exitStatus, kExitOk) << err.str();
      EXPECT_TRUE(parsed.options || parsed.validate || args == std::vector<std::string>{"fields"});
      EXPECT_EQ(err.str(), "");
    }
  }
}

TEST(BatchHelpTest, VersionAndVerbosityOptions) {
  std::ostringstream out, err;
  ParsedArguments parsed = parseBatchArguments({"--version"}, out, err);
  EXPECT_EQ(parsed.exitStatus, kExitOk);
  EXPECT_FALSE(parsed.options || parsed.validate);
  EXPECT_EQ(out.str(), "zozava-batch " ZOZAVA_VERSION "\n");
  EXPECT_EQ(err.str(), "");
  struct Case {
    std::vector<std::string> args;
    std::optional<Verbosity> verbosity;  // nullopt: refused
  };
  for (const Case& c : std::vector<Case>{
           {{"sweep", "--enclosure", "a.bmp"}, Verbosity::kNormal},
           {{"sweep", "--enclosure", "a.bmp", "--quiet"}, Verbosity::kQuiet},
           {{"sweep", "-q", "--enclosure", "a.bmp"}, Verbosity::kQuiet},
           {{"sweep", "--enclosure", "a.bmp", "--verbose"}, Verbosity::kVerbose},
           {{"sweep", "--enclosure", "a.bmp", "-q", "-v"}, std::nullopt},
           {{"validate", "--quiet"}, Verbosity::kQuiet},
           {{"validate"}, Verbosity::kNormal},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::ostringstream o, e;
    parsed = parseBatchArguments(c.args, o, e);
    if (!c.verbosity) {
      EXPECT_EQ(parsed.exitStatus, kExitBadArguments);
      continue;
    }
    ASSERT_EQ(parsed.exitStatus, kExitOk) << e.str();
    EXPECT_EQ(parsed.options ? parsed.options->verbosity : parsed.validate->verbosity,
              *c.verbosity);
  }
}

TEST(BatchFieldsTest, OneAlignedLinePerSettableField) {
  const ModelSettings start = startupSettings();
  for (int width : {120, 80, 40}) {
    SCOPED_TRACE(width);
    std::ostringstream out, err;
    EXPECT_EQ(parseBatchArguments({"fields"}, out, err, width).exitStatus, kExitOk);
    EXPECT_EQ(err.str(), "");
    // An entry: a line and the lines indented under it (the accepted values, wrapped).
    std::vector<std::string> entries;
    for (const std::string& line : linesOf(out.str())) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      if (line.rfind(' ', 0) == 0 && !entries.empty()) {
        entries.back() += "\n" + line;
      } else {
        entries.push_back(line);
      }
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(wordsOf(entries[0]),
              (std::vector<std::string>{"NAME", "UNIT", "DEFAULT", "ACCEPTED"}));
    const std::size_t unitColumn = entries[0].find("UNIT");
    std::size_t settable = 0;
    for (const SettingsField& f : settingsFields()) {
      const auto entry = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
        return e.rfind(std::string(f.name) + " ", 0) == 0;
      });
      EXPECT_EQ(entry != entries.end(), !f.derived) << f.name;
      if (entry == entries.end()) continue;
      ++settable;
      // The unit in its column, then the start-up value as --set writes it, then the range.
      const std::string unit = f.unit.empty() ? "-" : std::string(f.unit);
      EXPECT_EQ(entry->substr(unitColumn, unit.size() + 1), unit + " ") << *entry;
      const std::vector<std::string> words = wordsOf(entry->substr(unitColumn + unit.size()));
      ASSERT_FALSE(words.empty());
      EXPECT_EQ(words[0], f.format(f.value(start))) << *entry;
      EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()), wordsOf(f.rangeText()));
    }
    EXPECT_EQ(entries.size(), settable + 1);
    EXPECT_GT(settable, 20u);
  }
}

TEST(BatchFieldsTest, RangesInShort) {
  struct Case {
    SettingType type;
    SettingRange range;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : std::vector<Case>{
           {SettingType::kFloat, {0, inf, true, 1}, "> 0"},
           {SettingType::kFloat, {1.02, inf, false, 1}, ">= 1.02"},
           {SettingType::kInt, {4, 20000, false, 1}, "4 to 20000"},
           {SettingType::kInt, {0, 1, false, 1}, "0 or 1"},
           {SettingType::kInt, {4, inf, false, 4}, ">= 4, multiple of 4"},
           {SettingType::kFloat, {-inf, 5, false, 1}, "<= 5"},
           {SettingType::kFloat, {0, 1, true, 1}, "> 0, <= 1"},
           {SettingType::kFloat, {}, "any finite"},
           {SettingType::kInt, {}, "any"},
       }) {
    SettingsField f;
    f.type = c.type;
    f.range = c.range;
    EXPECT_EQ(f.rangeText(), c.text);
  }
}

TEST(BatchHelpTest, TheWidthToWrapTo) {
  struct Case {
    std::optional<int> terminal;
    const char* columns;
    int width;
  };
  for (const Case& c : std::vector<Case>{{120, "90", 120},
                                         {std::nullopt, "90", 90},
                                         {0, "100", 100},
                                         {std::nullopt, nullptr, 80},
                                         {std::nullopt, "", 80},
                                         {std::nullopt, "wide", 80},
                                         {std::nullopt, "90x", 80},
                                         {std::nullopt, "-5", 80},
                                         {std::nullopt, "5", kNarrowestTextWidth},
                                         {8, nullptr, kNarrowestTextWidth}}) {
    SCOPED_TRACE(c.columns == nullptr ? "unset" : c.columns);
    EXPECT_EQ(textWidth(c.terminal, c.columns), c.width);
  }
}

TEST(BatchHelpTest, WrappingWithAHangingIndent) {
  struct Case {
    const char* text;
    int width, first, hanging;
    const char* wrapped;
  };
  for (const Case& c : std::vector<Case>{
           {"one two three", 80, 0, 0, "one two three"},
           {"one two three", 7, 0, 2, "one two\n  three"},
           {"one two three", 9, 4, 4, "one\n    two\n    three"},
           {"  spaced   out  ", 80, 0, 0, "spaced out"},
           {"first\nsecond", 80, 0, 3, "first\n   second"},
           {"abcdefghij", 4, 0, 0, "abcd\nefgh\nij"},  // a word wider than a line is cut
           {"ab abcdefgh", 6, 2, 2, "ab\n  abcd\n  efgh"},
           {"", 10, 0, 0, ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrapText(c.text, c.width, c.first, c.hanging), c.wrapped);
  }
  EXPECT_EQ(twoColumnEntry("--x N", "does a thing", 30, 10), "  --x N   does a thing\n");
  EXPECT_EQ(twoColumnEntry("--long-name N", "does", 30, 10), "  --long-name N\n          does\n");
  EXPECT_EQ(fitLines("short\n    0123456789\n", 10), "short\n    012345\n    6789\n");
}

TEST(BatchConsoleTest, TheValidationsCaseLine) {
  EXPECT_EQ(caseProgressText("closed 10 L", 0, 17, 0.0), "case 1 of 17 (closed 10 L)");
  EXPECT_EQ(caseProgressText("pipe", 2, 17, 10.0), "case 3 of 17 (pipe), about 75 s left");
  EXPECT_EQ(caseProgressText("", 16, 17, 32.0), "case 17 of 17, about 2 s left");
  // Rewritten in place: a shorter line clears what the longer one left, and none wraps.
  std::ostringstream err;
  StatusLine line(err, 30);
  line.show("case 1 of 2 (a long name that will not fit)");
  line.show("case 2 of 2");
  line.finish();
  EXPECT_EQ(err.str(),
            "\rzozava-batch: case 1 of 2 (a "  // 29 columns: the last one would wrap
            "\rzozava-batch: case 2 of 2    \n");
  std::ostringstream none;
  StatusLine unused(none, 80);
  unused.finish();
  EXPECT_EQ(none.str(), "");
}

// On a terminal (script(1) gives the program one) the progress line shows; --quiet and a
// pipe keep it away. stdout and stderr both reach the terminal.
TEST(BatchProcessTest, ProgressOnATerminalUnlessQuiet) {
  zozava::testing::TempFolder folder;
  const std::string tiny = zozava::testing::tinySweepOptions(folder).enclosure;
  std::string sets;
  for (const std::string& a : zozava::testing::tinySweepAssignments()) sets += " --set " + a;
  const std::string sweep =
      std::string(ZOZAVA_BATCH_EXECUTABLE) + " sweep --enclosure " + tiny + sets;
  struct Case {
    std::string command;
    bool progress;
  };
  for (const Case& c : std::vector<Case>{
           {"script -qec '" + sweep + "' /dev/null", true},
           {"script -qec '" + sweep + " --quiet' /dev/null", false},
           {sweep + " 2>&1", false},
       }) {
    SCOPED_TRACE(c.command);
    std::string out;
    EXPECT_EQ(zozava::testing::runCommand(c.command, out), 0);
    EXPECT_EQ(out.find("frequencies done") != std::string::npos, c.progress) << out;
    EXPECT_NE(out.find("frequency"), std::string::npos) << out;  // the table, in every case
  }
}

}  // namespace
}  // namespace zozava::batch
