// Row-band threading of one frequency's field update. The thread that runs the frequency
// (the owner) and the helpers that have joined it share every step: the interior rows are
// cut into a few bands per member, and the step ends when all are done (a barrier per
// step); the driver step, the microphones and everything else of a step stay on the owner,
// in order. Each member takes the bands of its own range first, the same rows every step
// (they stay in its core's cache), then any left in the others' ranges: a helper that has
// lost its processor on a busy machine delays a step only if it holds a band. Used by the
// run loop (every frequency goes through its context's team), by FieldWorkers (the desktop's
// helpers) and by the parallel sweep (idle workers join the frequencies still running).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/fast_field_update.h"
#include "sweep/frequency_solver.h"

namespace zozava {

class FieldTeam final : public SharedWork {
 public:
  // At most `maxMembers` threads (the owner included) share a step.
  explicit FieldTeam(int maxMembers = 1);
  FieldTeam(const FieldTeam&) = delete;
  FieldTeam& operator=(const FieldTeam&) = delete;
  ~FieldTeam() override;

  int maxMembers() const { return maxMembers_.load(std::memory_order_relaxed); }
  // Takes effect at the next open.
  void setMaxMembers(int maxMembers);

  // How the levels stand when the team opens.
  enum class Start {
    kAnyField,  // whatever they hold: every interior row is computed at every step
    kAtRest,    // all three levels zero, as a frequency starts: see update
  };
  // Owner, before a frequency: classes the cells (the map must stay unchanged until close),
  // splits the bands for every team size, and opens the team to helpers. Allocates.
  void open(const MaterialMap& map, const FieldStepInputs& in, FastFieldIsa isa,
            long long expectedSteps, Start start = Start::kAnyField);
  // Owner, once per step: the whole update, shared with the helpers admitted so far. After
  // a start at rest the rows the wave cannot have reached yet are left out: the pressure
  // jump enters at rows j <= R, and one update carries a change at most one row outward,
  // so before update n + 1 every row beyond R + n + 1 is still zero in all three levels and
  // stays so; skipping it changes no bit.
  void update(PressureLevels& levels, const MaterialMap& map, const RadialReciprocal& recip,
              const FieldStepInputs& in, float pressureJump);
  // Owner, after the frequency: no more helpers; those that joined are sent away and have
  // left when this returns. Does nothing when the team is not open.
  void close();
  bool isOpen() const;

  // Helper: joins the open team if there is room and serves its steps until the owner
  // closes it. Returns false at once when it could not join.
  bool serve() override;

  // For a helper choosing where to join: members (the owner and the helpers that have
  // joined) and the steps left of the frequency.
  int members() const override;
  long long stepsLeft() const;
  bool acceptsHelpers() const override;
  long long workLeft() const override { return stepsLeft(); }

  // A helper that waits for the team to open (or for `stop`) sleeps on this.
  void waitWhileClosed(const std::atomic<bool>& stop) const;
  // Wakes such waiters (after `stop` has been set).
  void wakeWaiters();

  const FastFieldPlan& plan() const { return plan_; }

 private:
  // tickets_: (epoch << 32) | kTicketsClosed | helpers that joined; the epoch counts the
  // frequencies, so that a join cannot land in a later frequency than the one it saw.
  static constexpr std::uint64_t kTicketsClosed = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kTicketCountMask = 0xFFFF;
  // phase_: (generation << 16) | kPhaseClosed | members of the step (low 16 bits of the
  // generation only; the band counter holds all 32). 32 bits, so that
  // waiting on it is a plain futex.
  static constexpr std::uint32_t kPhaseClosed = 1u << 15;
  static constexpr std::uint32_t kPhaseMembersMask = kPhaseClosed - 1;

  void runBlock(int slot, int blocks, int block);
  // Takes and computes bands of step `generation` until none are left: its own range
  // first, then the others'.
  void work(std::uint32_t generation, int members, int slot);
  int blocksFor(int members) const;
  int rangeBegin(int members, int range) const { return range * blocksFor(members) / members; }

  std::atomic<int> maxMembers_{1};
  int openMembers_ = 1;  // the limit of the frequency in progress
  int maxBlocks_ = 1;
  FastFieldPlan plan_;
  std::vector<std::int32_t> bounds_;  // every split into b bands, b = 1 .. maxBlocks_
  std::vector<RowRing> rings_;        // one per slot
  std::uint32_t generation_ = 0;      // owner only: steps published
  bool startedAtRest_ = false;        // owner only
  long long updates_ = 0;             // owner only: updates since the team opened
  int rowLimit_ = 0;                  // rows from this one on are still at rest this step

  // The step in progress: written by the owner before it publishes the phase.
  FastBandJob step_{};
  FastFieldIsa isa_ = FastFieldIsa::kPortable;
  bool open_ = false;  // owner only

  // Each word the threads meet on has a cache line of its own.
  alignas(64) std::atomic<std::uint64_t> tickets_{kTicketsClosed};
  alignas(64) std::atomic<std::uint32_t> phase_{kPhaseClosed};
  // Per member's range: (generation << 32) | the next band to take; a line each.
  struct alignas(64) RangeCursor {
    std::atomic<std::uint64_t> next{0};
  };
  std::unique_ptr<RangeCursor[]> ranges_;
  alignas(64) std::atomic<int> blocksDone_{0};
  alignas(64) std::atomic<int> departed_{0};  // helpers gone after the close
  alignas(64) std::atomic<long long> stepsLeft_{0};
};

// Helper threads that serve one team for as long as they live: the desktop's band threads.
// The owner's thread is the team's first member, so `helpers` is bandThreads - 1.
class FieldWorkers {
 public:
  FieldWorkers(FieldTeam& team, int helpers);
  FieldWorkers(const FieldWorkers&) = delete;
  FieldWorkers& operator=(const FieldWorkers&) = delete;
  ~FieldWorkers();
  int helpers() const { return static_cast<int>(threads_.size()); }

 private:
  FieldTeam& team_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace zozava
