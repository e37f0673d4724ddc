// The accuracy mode's study runner, the one pipeline both programs call: the checks before
// the sweep, the sweep through the one sweep runner, the last guard on its numbers, the far
// field and the levels' scaling, at one voltage. The batch runner and the desktop's accurate
// job hand it a request and present the StudyResult it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "geometry/imported_image.h"
#include "settings/model_settings.h"
#include "study/accurate_request.h"
#include "study/study_result.h"
#include "sweep/sweep_runner.h"

namespace zozava {

struct StudyInput {
  ModelSettings settings;  // as the run takes them
  ImportedImage image;     // the drawing
  AccurateRequest request;
  ExportHeader header;
  int threads = 0;               // 0: every core
  std::size_t memoryBudget = 0;  // 0: the sweep runner's default
  // After each finished frequency, in frequency order, on the caller's thread.
  std::function<void(int done, int total)> progress;
  // Polled while the sweep runs: true stops it (the result is then refused as stopped).
  std::function<bool()> stopRequested;
  // Told before the first frequency how many jobs the sweep runs, on the caller's thread.
  std::function<void(const JobPlan&)> jobsDecided;
};

// The voltage every level of a run with this request is given at: the run's own, or 2.83 V
// when the request normalises or scales to 1 m. Depends on the values only, never on how
// they arrived.
double studyLevelVoltage(const ModelSettings& settings, const AccurateRequest& request);

// The frequencies the request asks for.
std::vector<double> studyFrequencies(const ModelSettings& settings, const AccurateRequest& request);

// How many cell updates the time solver's sweep of this request is expected to compute, each
// frequency up to its expected settling (0 for the frequency solver, which takes no time
// steps, and for a run its plan refuses): the long-run gate's measure.
double studyCellUpdates(const ModelSettings& settings, const ImportedImage& image,
                        const AccurateRequest& request);

// What the frequency solver's sweep of this request is expected to cost before it runs: its
// frequencies, each one's seconds on one thread by the fill model, and the jobs that the
// threads (0: every core), the frequencies and the memory budget (0: the default) allow, at
// least one. All 0 for the time solver and for a run its plan refuses.
struct FrequencySolverCost {
  int frequencies = 0;
  std::int64_t unknowns = 0;  // of each frequency's system: the air cells
  double secondsPerFrequency = 0.0;
  int jobs = 0;
  double seconds() const { return jobs > 0 ? frequencies * secondsPerFrequency / jobs : 0.0; }
};
FrequencySolverCost studyFrequencySolverCost(const ModelSettings& settings,
                                             const ImportedImage& image,
                                             const AccurateRequest& request, int threads,
                                             std::size_t memoryBudget);

StudyResult runAccurateStudy(const StudyInput& input);

// Once per process, before the first study: the frequency solver runs one frequency per
// thread, so the BLAS under it must not start threads of its own.
void prepareStudies();

}  // namespace zozava
