// The frequency solver's memory budget as `zozava-batch` keeps it, measured on the process
// itself: closed boxes drawn at a few sizes, each swept with --memory-budget in a child process
// whose peak resident memory (wait4's ru_maxrss) and wall time are reported against the
// budget. The allowed runs must peak within kPeakOverBudget of it, with the same table
// whatever the jobs the budget left them; the drawing of 3000 x 3000 cells must be refused
// within kLargeRefusalSeconds and kLargeRefusalPeakMb. The figures of docs/performance.md.
//
//   memory_budget_bench [FOLDER] [THREADS]
//
// FOLDER takes the drawings and the children's output (default: a new folder under /tmp);
// THREADS is each sweep's --threads (default 4).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/closed_box_drawing.h"

namespace {

using namespace zozava;

constexpr double kPeakOverBudget = 1.2;
constexpr double kLargeRefusalSeconds = 2.0;
constexpr double kLargeRefusalPeakMb = 300.0;
constexpr int kLargeSide = 3000;
constexpr int kLargeBudgetMb = 1000;
// Seven frequencies from 50 to 400 Hz: each drawing's sweep in a few seconds to half a minute.
const std::vector<std::string> kFrequencies = {"--from", "50", "--to", "400", "--points-per-octave",
                                               "2"};

// A closed box filling a square drawing of `side` cells: 3-cell walls and baffle, the driver's
// line over a third of its radius, in a cut-out.
std::vector<unsigned char> boxDrawing(int side) {
  ClosedBoxDrawing box;
  box.wallThickness = 3;
  box.baffleThickness = 3;
  box.innerRadius = side - box.wallThickness;
  box.innerHeight = side - box.wallThickness - box.baffleThickness;
  box.driverCells = side / 3;
  box.cutOut = true;
  box.width = side;
  box.height = side;
  return closedBoxBmp(box);
}

struct Case {
  int side;      // the drawing's cells a side
  int budgetMb;  // --memory-budget
};

struct Child {
  int status = -1;  // the exit status, -1 when it did not exit
  double seconds = 0.0;
  double peakMb = 0.0;
  std::string err, out;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `args` with stdout and stderr into files; its own rusage from wait4.
Child run(const std::vector<std::string>& args, const std::string& outPath,
          const std::string& errPath) {
  Child c;
  std::fflush(stdout);  // or the child would write out what is still buffered
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
      _exit(127);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return c;
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  c.out = readFile(outPath);
  c.err = readFile(errPath);
  return c;
}

// The jobs the notice names, or the threads when there was none.
std::string jobsOf(const Child& c, int threads) {
  const std::string key = "the sweep runs ";
  const std::size_t at = c.err.find(key);
  if (at == std::string::npos) return std::to_string(threads) + " (all)";
  return c.err.substr(at + key.size(), c.err.find(' ', at + key.size()) - at - key.size());
}

std::string outcomeOf(const Child& c) {
  if (c.status == 0) return "ran";
  if (c.err.find("needs at least about") != std::string::npos) return "refused (estimate)";
  if (c.err.find("needs about") != std::string::npos) return "refused (analysis)";
  return "exit " + std::to_string(c.status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1]
                                      : std::filesystem::temp_directory_path().string() +
                                            "/zozava-memory-" + std::to_string(getpid());
  const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
  std::filesystem::create_directories(folder);
  // Each size refused at once from its cell count, refused by its ordering's fill near the
  // budget, and run with fewer jobs than threads or with all of them.
  const std::vector<Case> cases = {{300, 250},
                                   {300, 340},
                                   {300, 400},
                                   {300, 1000},
                                   {300, 1500},
                                   {600, 800},
                                   {600, 1000},
                                   {600, 2000},
                                   {1000, 800},
                                   {1000, 2000},
                                   {kLargeSide, kLargeBudgetMb}};
  std::printf(
      "zozava-batch sweep --accurate --threads %d --from 50 --to 400 --points-per-octave 2"
      " --memory-budget MB, drawings in %s\n",
      threads, folder.c_str());
  std::printf("%-11s %9s  %-19s %-8s %8s %9s %12s\n", "drawing", "budget", "outcome", "jobs",
              "wall", "peak", "peak/budget");
  bool allMet = true;
  std::string tableOf[kLargeSide + 1];
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    const std::string drawing = folder + "/box" + std::to_string(k.side) + ".bmp";
    if (!std::filesystem::exists(drawing)) {
      const std::vector<unsigned char> bytes = boxDrawing(k.side);
      std::ofstream(drawing, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> args = {ZOZAVA_BATCH_PROGRAM,
                                     "sweep",
                                     "--enclosure",
                                     drawing,
                                     "--accurate",
                                     "--threads",
                                     std::to_string(threads),
                                     "--memory-budget",
                                     std::to_string(k.budgetMb)};
    args.insert(args.end(), kFrequencies.begin(), kFrequencies.end());
    const std::string base = folder + "/run" + std::to_string(i);
    const Child c = run(args, base + ".out", base + ".err");
    const double ratio = c.peakMb / k.budgetMb;
    std::printf("%4d x %-4d %6d MB  %-19s %-8s %7.2f s %6.0f MB %11.2f\n", k.side, k.side,
                k.budgetMb, outcomeOf(c).c_str(), c.status == 0 ? jobsOf(c, threads).c_str() : "-",
                c.seconds, c.peakMb, ratio);
    if (c.status == 0) {
      if (ratio > kPeakOverBudget) {
        std::printf("  MISSED: the peak is above %.1f x the budget\n", kPeakOverBudget);
        allMet = false;
      }
      std::string& table = tableOf[k.side];
      if (table.empty()) {
        table = c.out;
      } else if (table != c.out) {
        std::printf("  MISSED: the table differs from the first run of this drawing\n");
        allMet = false;
      }
    }
    if (k.side == kLargeSide &&
        (c.status == 0 || c.seconds > kLargeRefusalSeconds || c.peakMb > kLargeRefusalPeakMb)) {
      std::printf("  MISSED: not refused within %.0f s and %.0f MB\n", kLargeRefusalSeconds,
                  kLargeRefusalPeakMb);
      allMet = false;
    }
  }
  std::printf(allMet ? "every target met\n" : "a target was missed\n");
  return allMet ? 0 : 1;
}
