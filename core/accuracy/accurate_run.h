// The accuracy mode: each frequency of a sweep run on the double-precision staggered grid
// with a matched absorbing layer until it has reached its steady state, then measured by the
// fundamental (a single-frequency DFT over whole periods): levels in dB SPL re 20 uPa, the
// impedance with its phase, the diaphragm's peak excursion. Opt-in; the default run is
// untouched. Used by the batch runner (sweep --accurate) and the validation.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <vector>

#include "engine/microphones.h"
#include "geometry/imported_image.h"
#include "settings/model_settings.h"
#include "support/refusal.h"

namespace zozava {

inline constexpr double kSteadyTolerance = 5e-4;       // change of the fundamental per block
inline constexpr double kQuietChannelFraction = 1e-3;  // floor of the tolerance, of the loudest
inline constexpr double kMinimumBlockSeconds = 0.010;  // a block is whole periods, >= this
inline constexpr double kMaximumSettleSeconds = 1.0;   // give up (and say so) after this
inline constexpr double kSoftStartSeconds = 0.02;      // the drive fades in over this time
inline constexpr double kSplReference = 20e-6;         // Pa
inline constexpr double kNormalVoltage = 2.83;         // V rms, for normalised levels
inline constexpr double kNormalDistance = 1.0;         // m

struct AccurateRunOptions {
  // Frequencies: explicit list, or fromHz * 2^(n / pointsPerOctave) up to toHz. With
  // pointsPerOctave 0 the default sweep's own frequencies between fromHz and toHz.
  std::vector<double> frequencies;
  int pointsPerOctave = 0;
  double fromHz = 10.0;
  double toHz = 1000.0;
  // Microphones beyond the eight of the default layout: (radial, axial) cells of the room.
  std::vector<MicrophonePosition> extraMicrophones;
  // Diaphragm disc j = 0 .. R; 0: the drawn red cells from the axis along the driver row.
  int driverRadiusCells = 0;
  int absorbingCells = 24;
  double steadyTolerance = kSteadyTolerance;
  double minimumBlockSeconds = kMinimumBlockSeconds;
  double maximumSettleSeconds = kMaximumSettleSeconds;
  double softStartSeconds = kSoftStartSeconds;
  int threads = 1;       // frequencies run in parallel, handed out one by one
  bool fastPath = true;  // false: the plain reference loops (same bits)
  // Called after each finished frequency (from the worker threads, one at a time).
  std::function<void(int done, int total)> progress;
};

struct AccurateFrequencyResult {
  double frequency = 0.0;  // Hz
  // Per microphone (the eight, then the extra ones): the fundamental's complex amplitude in Pa
  // (peak), phase relative to the amplifier's open-circuit voltage.
  std::vector<std::complex<double>> pressure;
  // Levels dB SPL re 20 uPa: channels 0..7, 8 (side-line power mean), then extra microphones.
  std::vector<double> levelDb;
  std::vector<double> phaseDeg;  // same channels; channel 8 has none (0)
  double impedance = 0.0;        // |terminal voltage / coil current|, Ohm
  double impedancePhaseDeg = 0.0;
  double excursionMm = 0.0;       // peak displacement of the diaphragm, mm
  std::complex<double> velocity;  // diaphragm velocity, m/s peak, relative to the source
  bool settled = false;           // false: stopped at maximumSettleSeconds
  long long steps = 0;            // time steps of this frequency
  double timeStep = 0.0;          // s, a whole fraction of the period
};

struct AccurateSweepResult {
  std::optional<Refusal> refusal;  // the run did not start
  std::vector<AccurateFrequencyResult> rows;
  std::vector<MicrophonePosition> microphones;  // eight, then the extra ones (room cells)
  int driverRow = 0;                            // axial index of the diaphragm's row
  int driverRadiusCells = 0;                    // disc j = 0 .. R used
  double upperArea = 0.0;                       // m^2 of the air faces that the disc drives
  double lowerArea = 0.0;
  long long totalSteps = 0;
  long long defaultModeSteps = 0;  // a default run's steps for the same frequencies
};

// The frequencies the options ask for (strictly rising).
std::vector<double> accurateFrequencies(const ModelSettings& s, const AccurateRunOptions& o);

// Runs the sweep. The settings are the run's (a copy is taken); the image is the drawing.
AccurateSweepResult runAccurateSweep(const ModelSettings& settings, const ImportedImage& image,
                                     const AccurateRunOptions& options);

// The nine channel levels plus the extra microphones from the complex pressures.
std::vector<double> channelLevels(const std::vector<std::complex<double>>& pressure);

// Distance (m) from the diaphragm's front-face centre to a microphone cell.
double microphoneDistance(const AccurateSweepResult& r, const MicrophonePosition& m,
                          double cellSize);

// Scales every level to 2.83 V rms from the amplifier and 1 m from the diaphragm's centre
// (far field, pressure falling as 1/r).
void normalizeLevels(AccurateSweepResult& r, double sourceRmsVoltage, double cellSize);

}  // namespace zozava
