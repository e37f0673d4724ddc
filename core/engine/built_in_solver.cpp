#include "engine/built_in_solver.h"

#include <new>

namespace zozava {

std::size_t jobGridBytes(int radialCells, int axialCells) {
  const std::size_t cells = static_cast<std::size_t>(radialCells) * axialCells;
  // Three float levels, the material map and the field picture.
  return cells * (3 * sizeof(float) + 1 + 3);
}

namespace {

// A copied job's window: nothing is drawn; the messages wait until the caller's thread
// shows them in frequency order.
class JobHost final : public RunHost {
 public:
  void showMessage(const Refusal& message, bool owned) override {
    messages.push_back({message, owned});
  }
  std::vector<MessageToShow> messages;
};

// Everything a frequency of a copied job writes, started from what prepareRun made once.
struct JobState {
  explicit JobState(const SimulationContext& prototype)
      : settings(prototype.settings), ctx(settings, state, grids, prototype.image, table, host) {}
  ModelSettings settings;
  RunState state;
  SimulationGrids grids;
  ResponseTable table;  // unused: the caller stores the entries
  JobHost host;
  SimulationContext ctx;
};

}  // namespace

// One job: the prototype itself, or a copy of it.
class BuiltInSolver::Job final : public SolverJob {
 public:
  Job(BuiltInSolver& solver, SimulationContext& ctx, std::unique_ptr<JobState> own)
      : solver_(solver), own_(std::move(own)), ctx_(own_ ? own_->ctx : ctx) {}

  SolvedFrequency solve(std::size_t index, double frequency, const std::atomic<bool>& stop,
                        RunObserver* observer) override {
    SolvedFrequency solved;
    ctx_.sweepStop = &stop;
    const float f = static_cast<float>(frequency);
    solved.outcome = runFrequency(ctx_, f, observer);
    ctx_.sweepStop = nullptr;
    solved.row = rowFromEntry(makeResponseEntry(f, ctx_.levels, ctx_.driver.sumVoltageSquared,
                                                ctx_.driver.sumCurrentSquared));
    if (own_) {
      solved.messages = std::move(own_->host.messages);
      own_->host.messages.clear();
    }
    if (solved.outcome == FrequencyOutcome::kFinished && index + 1 == solver_.frequencies_) {
      solver_.lastLevel_ = ctx_.grids.levels.current;
      solver_.lastSimTime_ = ctx_.state.simTime;
    }
    return solved;
  }

  SharedWork* sharedWork() override { return &ctx_.fieldTeam; }

 private:
  BuiltInSolver& solver_;
  std::unique_ptr<JobState> own_;
  SimulationContext& ctx_;
};

BuiltInSolver::BuiltInSolver(SimulationContext& prototype) : prototype_(prototype) {}

BuiltInSolver::~BuiltInSolver() = default;

std::variant<Refusal, SolverReady> BuiltInSolver::prepare(const std::vector<double>& plan) {
  frequencies_ = plan.size();
  lastLevel_ = nullptr;
  const SimulationGrids& g = prototype_.grids;
  return SolverReady{jobGridBytes(g.radialCount(), g.axialCount())};
}

SolverJob* BuiltInSolver::makeJob(int /*index*/, int jobCount, int teamSize) {
  if (jobCount == 1 && teamSize == 1) {
    jobs_.push_back(std::make_unique<Job>(*this, prototype_, nullptr));
    return jobs_.back().get();
  }
  std::unique_ptr<JobState> own;
  try {
    own = std::make_unique<JobState>(prototype_);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const SimulationGrids& from = prototype_.grids;
  if (!allocateGrids(own->grids, from.radialCount(), from.axialCount(), 1, 1)) return nullptr;
  own->grids.materialMap = from.materialMap;
  own->grids.fieldImageWidth = from.fieldImageWidth;
  own->grids.fieldImageHeight = from.fieldImageHeight;
  own->state.sweepMode = 1;
  own->state.running = 1;
  own->state.stopRequested = 0;
  SimulationContext& c = own->ctx;
  c.geometry = prototype_.geometry;
  c.microphones = prototype_.microphones;
  c.radialReciprocal = prototype_.radialReciprocal;
  c.startFieldImageHeight = prototype_.startFieldImageHeight;
  c.sweepRun = true;
  c.fieldKernel = prototype_.fieldKernel;
  c.bandThreads = 1;
  // Once no frequency is left to start, idle workers join the running ones as row bands.
  c.fieldTeam.setMaxMembers(teamSize);
  jobs_.push_back(std::make_unique<Job>(*this, prototype_, std::move(own)));
  return jobs_.back().get();
}

Refusal BuiltInSolver::noMemory() const {
  return noGridMemory();
}

}  // namespace zozava
