// The row-band team: joining, the per-step barrier, closing. The owner publishes each step
// in one 32-bit word (generation, members); helpers spin briefly on it and then sleep on it,
// so a team that waits for its owner's drawing and repaint costs no processor time.
#include "engine/field_team.h"

#include <algorithm>
#include <chrono>

namespace zozava {
namespace {

// How long a waiting helper spins before it sleeps, and the owner before it yields.
constexpr std::chrono::microseconds kHelperSpin{200};
constexpr std::chrono::microseconds kOwnerSpin{100};
constexpr int kSpinsPerClockRead = 64;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Offset of the bounds of team size m (m + 1 entries) in the table of all sizes.
std::size_t boundsOffset(int m) {
  return static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(m + 2) / 2;
}

std::uint32_t waitForChange(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
  auto deadline = std::chrono::steady_clock::time_point::min();
  for (int i = 0;; ++i) {
    const std::uint32_t v = word.load(std::memory_order_acquire);
    if (v != old) return v;
    if (i % kSpinsPerClockRead == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (deadline == std::chrono::steady_clock::time_point::min()) {
        deadline = now + kHelperSpin;
      } else if (now > deadline) {
        break;
      }
    }
    cpuRelax();
  }
  for (;;) {
    word.wait(old, std::memory_order_acquire);
    const std::uint32_t v = word.load(std::memory_order_acquire);
    if (v != old) return v;
  }
}

void waitForCount(const std::atomic<int>& counter, int want) {
  auto deadline = std::chrono::steady_clock::time_point::min();
  bool yielding = false;
  for (int i = 0; counter.load(std::memory_order_acquire) != want; ++i) {
    if (yielding) {
      std::this_thread::yield();
      continue;
    }
    if (i % kSpinsPerClockRead == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (deadline == std::chrono::steady_clock::time_point::min()) {
        deadline = now + kOwnerSpin;
      } else if (now > deadline) {
        yielding = true;  // a helper lost its processor: let it have ours
      }
    }
    cpuRelax();
  }
}

}  // namespace

FieldTeam::FieldTeam(int maxMembers) : maxMembers_(std::max(maxMembers, 1)) {}

FieldTeam::~FieldTeam() {
  close();
}

void FieldTeam::setMaxMembers(int maxMembers) {
  maxMembers_.store(std::max(maxMembers, 1), std::memory_order_relaxed);
}

void FieldTeam::open(const MaterialMap& map, const FieldStepInputs& in, FastFieldIsa isa,
                     long long expectedSteps) {
  close();
  buildFastFieldPlan(plan_, map, in.driverAxialIndex, in.driverRadiusCells, isa);
  isa_ = plan_.isa;
  openMembers_ = std::min<int>(maxMembers(), static_cast<int>(kPhaseMembersMask));
  bounds_.assign(boundsOffset(openMembers_ + 1), 0);
  std::vector<std::int32_t> bands;
  for (int m = 1; m <= openMembers_; ++m) {
    splitIntoBands(plan_, m, bands);
    std::copy(bands.begin(), bands.end(), bounds_.begin() + boundsOffset(m));
  }
  if (rings_.size() < static_cast<std::size_t>(openMembers_)) rings_.resize(openMembers_);
  for (int slot = 0; slot < openMembers_; ++slot) rings_[slot].reserve(plan_.axialCount);
  departed_.store(0, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  stepsLeft_.store(expectedSteps, std::memory_order_relaxed);
  // A new epoch with no helpers: everything above is visible to whoever joins it.
  const std::uint64_t epoch = (tickets_.load(std::memory_order_relaxed) >> 32) + 1;
  tickets_.store(epoch << 32, std::memory_order_release);
  tickets_.notify_all();
  open_ = true;
}

bool FieldTeam::isOpen() const {
  return open_;
}

void FieldTeam::runBand(int slot, int members) {
  const std::int32_t* b = bounds_.data() + boundsOffset(members);
  updateFieldBand(withBand(step_, b[slot], b[slot + 1], rings_[slot]), isa_);
}

void FieldTeam::update(PressureLevels& levels, const MaterialMap& map,
                       const RadialReciprocal& recip, const FieldStepInputs& in,
                       float pressureJump) {
  stepsLeft_.fetch_sub(1, std::memory_order_relaxed);
  if (!open_ || !plan_.matches(map, in) || !plan_.usable() ||
      recip.size() < static_cast<std::size_t>(plan_.radialCount)) {
    updateField(levels, map, recip, in, pressureJump);
    return;
  }
  step_ = makeStepJob(levels, plan_, recip, in, pressureJump);
  const std::uint64_t t = tickets_.load(std::memory_order_acquire);
  const int members = std::min(1 + static_cast<int>(t & kTicketCountMask), openMembers_);
  if (members == 1) {
    runBand(0, 1);
    return;
  }
  finished_.store(0, std::memory_order_relaxed);
  const std::uint32_t generation =
      (phase_.load(std::memory_order_relaxed) & ~(kPhaseGeneration - 1)) + kPhaseGeneration;
  phase_.store(generation | static_cast<std::uint32_t>(members), std::memory_order_release);
  phase_.notify_all();
  runBand(0, members);
  waitForCount(finished_, members - 1);
}

void FieldTeam::close() {
  if (!open_) return;
  open_ = false;
  const std::uint64_t t = tickets_.fetch_or(kTicketsClosed, std::memory_order_acq_rel);
  const int joined = static_cast<int>(t & kTicketCountMask);
  const std::uint32_t generation =
      (phase_.load(std::memory_order_relaxed) & ~(kPhaseGeneration - 1)) + kPhaseGeneration;
  phase_.store(generation | kPhaseClosed, std::memory_order_release);
  phase_.notify_all();
  waitForCount(departed_, joined);
  stepsLeft_.store(0, std::memory_order_relaxed);
}

bool FieldTeam::serve() {
  std::uint64_t t = tickets_.load(std::memory_order_acquire);
  std::uint32_t seen = 0;
  int slot = 0;
  for (;;) {
    if ((t & kTicketsClosed) != 0) return false;
    if (static_cast<int>(t & kTicketCountMask) + 1 >= maxMembers()) return false;
    // Read before the ticket is taken: every step that counts this helper comes later.
    seen = phase_.load(std::memory_order_acquire);
    if (tickets_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
      slot = static_cast<int>(t & kTicketCountMask) + 1;
      break;
    }
  }
  for (;;) {
    seen = waitForChange(phase_, seen);
    if ((seen & kPhaseClosed) != 0) {
      departed_.fetch_add(1, std::memory_order_release);
      return true;
    }
    const int members = static_cast<int>(seen & kPhaseMembersMask);
    if (slot < members) {
      runBand(slot, members);
      finished_.fetch_add(1, std::memory_order_release);
    }
  }
}

int FieldTeam::members() const {
  const std::uint64_t t = tickets_.load(std::memory_order_relaxed);
  if ((t & kTicketsClosed) != 0) return 1;
  return 1 + static_cast<int>(t & kTicketCountMask);
}

long long FieldTeam::stepsLeft() const {
  return stepsLeft_.load(std::memory_order_relaxed);
}

bool FieldTeam::acceptsHelpers() const {
  const std::uint64_t t = tickets_.load(std::memory_order_acquire);
  return (t & kTicketsClosed) == 0 && static_cast<int>(t & kTicketCountMask) + 1 < maxMembers();
}

void FieldTeam::waitWhileClosed(const std::atomic<bool>& stop) const {
  std::uint64_t t = tickets_.load(std::memory_order_acquire);
  while (
      !stop.load(std::memory_order_acquire) &&
      ((t & kTicketsClosed) != 0 || static_cast<int>(t & kTicketCountMask) + 1 >= maxMembers())) {
    tickets_.wait(t, std::memory_order_acquire);
    t = tickets_.load(std::memory_order_acquire);
  }
}

void FieldTeam::wakeWaiters() {
  tickets_.fetch_add(std::uint64_t{1} << 32, std::memory_order_acq_rel);
  tickets_.notify_all();
}

FieldWorkers::FieldWorkers(FieldTeam& team, int helpers) : team_(team) {
  for (int i = 0; i < helpers; ++i) {
    threads_.emplace_back([this] {
      while (!stop_.load(std::memory_order_acquire)) {
        team_.waitWhileClosed(stop_);
        if (stop_.load(std::memory_order_acquire)) break;
        team_.serve();
      }
    });
  }
}

FieldWorkers::~FieldWorkers() {
  stop_.store(true, std::memory_order_release);
  team_.wakeWaiters();
  for (std::thread& t : threads_) t.join();
}

}  // namespace zozava
