// The accuracy mode's study runner, the one pipeline both programs call: the checks before
// the sweep, the sweep through the one sweep runner, the last guard on its numbers, the far
// field and the levels' scaling, at one voltage. The batch runner and the desktop's accurate
// job hand it a request and present the StudyResult it returns.
#pragma once

#include <cstddef>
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

// At most how many cell updates the time solver's sweep of this request computes (0 for the
// frequency solver, which takes no time steps): the long-run gate's measure.
double studyCellUpdates(const ModelSettings& settings, const AccurateRequest& request);

StudyResult runAccurateStudy(const StudyInput& input);

// Once per process, before the first study: the frequency solver runs one frequency per
// thread, so the BLAS under it must not start threads of its own.
void prepareStudies();

}  // namespace zozava
