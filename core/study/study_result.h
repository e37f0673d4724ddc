// The one result of a run, whichever mode made it and whichever front end asked: the rows
// (their levels at the voltage and place the run states), the far field when it was formed,
// and what the files and the results window need to say about them. The study runner and the
// built-in sweep make it; the export set, the tables and the results window read it.
#pragma once

#include <optional>
#include <vector>

#include "geometry/simulation_grids.h"
#include "io/response_files.h"
#include "settings/model_settings.h"
#include "support/refusal.h"
#include "sweep/far_field_response.h"
#include "sweep/solver_kind.h"
#include "sweep/sweep_row.h"

namespace zozava {

enum class StudyMode { kBuiltIn, kAccurate };

struct StudyResult {
  std::optional<Refusal> refusal;  // the run did not start, or could not go on
  StudyMode mode = StudyMode::kAccurate;
  // The rows in frequency order. The built-in sweep's are its float entries exactly, without
  // phases; an accurate run's levels stand for what `levels` says.
  SweepResult sweep;
  std::optional<FarFieldResponse> farField;
  MicrophoneScaling levels = MicrophoneScaling::kAsSolved;
  // V rms that every level of the run is given at (microphones, far field, polar, power); the
  // excursion is always at the run's own voltage.
  double levelVoltage = 0.0;
  AccurateSolverKind solver = AccurateSolverKind::kFrequency;
  double maximumSettleSeconds = 0.0;  // the time solver's give-up time, for its notes
  ModelSettings settings;             // as the run took them
  ExportHeader header;                // the drawing and the driver, as the files name them
  // The built-in sweep's pictures as the classic window drew them: the chart (the field's
  // width places its labels) and the last field.
  Image24 chart;
  Image24 field;
  int fieldImageWidth = 0;

  bool empty() const { return sweep.rows.empty(); }
};

// The built-in sweep's rows with its pictures, as its front end left them after the run.
StudyResult builtInStudyResult(std::vector<SweepRow> rows, const SimulationGrids& grids,
                               const ModelSettings& settings, ExportHeader header);

}  // namespace zozava
