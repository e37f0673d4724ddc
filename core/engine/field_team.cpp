// The row-band team: joining, the per-step barrier, closing. The owner publishes each step
// in one 32-bit word (generation, members); helpers spin briefly on it and then sleep on it,
// so a team that waits for its owner's drawing and repaint costs no processor time. The
// bands of a step are taken from per-range counters tagged with the step's generation: a
// helper that comes late to a step finds it over and takes nothing.
#include "engine/field_team.h"

#include <algorithm>
#include <chrono>

namespace zozava {
namespace {

// How long a thread spins on a team word before it sleeps on it. A step's serial part on
// the owner (driver, microphones) takes a few microseconds, so a short spin covers it; a
// longer wait means drawing and repainting, or a member that has lost its processor, and
// a sleeping waiter then leaves the processor to whoever needs it.
constexpr std::chrono::microseconds kSpinBeforeSleep{40};
constexpr int kSpinsPerClockRead = 64;
// Bands per member of a step: enough for a member that is late or slow to be covered by
// the others, few enough that starting a band (two rows to convert) stays cheap.
constexpr int kBlocksPerMember = 3;
constexpr std::uint64_t kBlockIndexMask = 0xFFFFFFFF;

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

// Spins until `done` holds for the word's value, then sleeps on the word; returns the value.
template <class T, class Done>
T spinThenWait(const std::atomic<T>& word, Done done) {
  auto deadline = std::chrono::steady_clock::time_point::min();
  T v = word.load(std::memory_order_acquire);
  for (int i = 0; !done(v); ++i) {
    if (i % kSpinsPerClockRead == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (deadline == std::chrono::steady_clock::time_point::min()) {
        deadline = now + kSpinBeforeSleep;
      } else if (now > deadline) {
        while (!done(v)) {
          word.wait(v, std::memory_order_acquire);
          v = word.load(std::memory_order_acquire);
        }
        return v;
      }
    }
    cpuRelax();
    v = word.load(std::memory_order_acquire);
  }
  return v;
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
                     long long expectedSteps, Start start) {
  close();
  startedAtRest_ = start == Start::kAtRest;
  updates_ = 0;
  buildFastFieldPlan(plan_, map, in.driverAxialIndex, in.driverRadiusCells, isa);
  isa_ = plan_.isa;
  openMembers_ = std::min<int>(maxMembers(), static_cast<int>(kPhaseMembersMask));
  maxBlocks_ = blocksFor(openMembers_);
  bounds_.assign(boundsOffset(maxBlocks_ + 1), 0);
  std::vector<std::int32_t> bands;
  for (int b = 1; b <= maxBlocks_; ++b) {
    splitIntoBands(plan_, b, bands);
    std::copy(bands.begin(), bands.end(), bounds_.begin() + boundsOffset(b));
  }
  if (rings_.size() < static_cast<std::size_t>(openMembers_)) rings_.resize(openMembers_);
  ranges_ = std::make_unique<RangeCursor[]>(static_cast<std::size_t>(openMembers_));
  for (int slot = 0; slot < openMembers_; ++slot) rings_[slot].reserve(plan_.axialCount);
  departed_.store(0, std::memory_order_relaxed);
  blocksDone_.store(0, std::memory_order_relaxed);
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

int FieldTeam::blocksFor(int members) const {
  if (members <= 1) return 1;
  const int rows = std::max(plan_.radialCount - 2, 1);
  return std::min(kBlocksPerMember * members, rows);
}

void FieldTeam::runBlock(int slot, int blocks, int block) {
  const std::int32_t* b = bounds_.data() + boundsOffset(blocks);
  // A band beyond the rows still at rest is left out, or cut short (then without the outer
  // radius, which is at rest too).
  const int end = std::min<int>(b[block + 1], rowLimit_);
  const int begin = std::min<int>(b[block], end);
  updateFieldBand(withBand(step_, begin, end, rings_[slot]), isa_);
}

void FieldTeam::work(std::uint32_t generation, int members, int slot) {
  const std::uint64_t tag = static_cast<std::uint64_t>(generation) << 32;
  const int blocks = blocksFor(members);
  for (int t = 0; t < members; ++t) {
    const int range = (slot + t) % members;
    const int end = rangeBegin(members, range + 1);
    std::atomic<std::uint64_t>& cursor = ranges_[range].next;
    std::uint64_t c = cursor.load(std::memory_order_acquire);
    for (;;) {
      if ((c & ~kBlockIndexMask) != tag) return;  // the step is over
      const int block = static_cast<int>(c & kBlockIndexMask);
      if (block >= end) break;  // this range is done
      if (!cursor.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
        continue;
      }
      // The band is ours: the step cannot end before it is done, so step_ stays as it is.
      runBlock(slot, blocks, block);
      if (blocksDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == blocks) {
        blocksDone_.notify_one();  // the owner, if it has gone to sleep
      }
      c = cursor.load(std::memory_order_acquire);
    }
  }
}

void FieldTeam::update(PressureLevels& levels, const MaterialMap& map,
                       const RadialReciprocal& recip, const FieldStepInputs& in,
                       float pressureJump) {
  stepsLeft_.fetch_sub(1, std::memory_order_relaxed);
  const long long updatesBefore = updates_++;
  if (!open_ || !plan_.matches(map, in) || !plan_.usable() ||
      recip.size() < static_cast<std::size_t>(plan_.radialCount)) {
    updateField(levels, map, recip, in, pressureJump);
    return;
  }
  step_ = makeStepJob(levels, plan_, recip, in, pressureJump);
  rowLimit_ = plan_.radialCount - 1;
  if (startedAtRest_) {
    const long long reach = static_cast<long long>(plan_.driverRadiusCells) + updatesBefore + 2;
    if (reach < rowLimit_) rowLimit_ = static_cast<int>(std::max<long long>(reach, 1));
  }
  const std::uint64_t t = tickets_.load(std::memory_order_acquire);
  const int members = std::min(1 + static_cast<int>(t & kTicketCountMask), openMembers_);
  if (members == 1) {
    runBlock(0, 1, 0);
    return;
  }
  const int blocks = blocksFor(members);
  ++generation_;
  blocksDone_.store(0, std::memory_order_relaxed);
  const std::uint64_t tag = static_cast<std::uint64_t>(generation_) << 32;
  for (int range = 0; range < members; ++range) {
    ranges_[range].next.store(tag | static_cast<std::uint64_t>(rangeBegin(members, range)),
                              std::memory_order_relaxed);
  }
  // Release: the step's job, the counters above and the levels are visible to whoever sees
  // the new phase (and through it takes a band).
  phase_.store(((generation_ & 0xFFFFu) << 16) | static_cast<std::uint32_t>(members),
               std::memory_order_release);
  phase_.notify_all();
  work(generation_, members, 0);
  spinThenWait(blocksDone_, [blocks](int n) { return n == blocks; });
}

void FieldTeam::close() {
  if (!open_) return;
  open_ = false;
  const std::uint64_t t = tickets_.fetch_or(kTicketsClosed, std::memory_order_acq_rel);
  const int joined = static_cast<int>(t & kTicketCountMask);
  ++generation_;
  phase_.store(((generation_ & 0xFFFFu) << 16) | kPhaseClosed, std::memory_order_release);
  phase_.notify_all();
  spinThenWait(departed_, [joined](int n) { return n == joined; });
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
    const std::uint32_t before = seen;
    seen = spinThenWait(phase_, [before](std::uint32_t v) { return v != before; });
    if ((seen & kPhaseClosed) != 0) {
      departed_.fetch_add(1, std::memory_order_release);
      departed_.notify_one();
      return true;
    }
    // The full generation lives in the band counters; the phase holds its low 16 bits.
    const auto generation =
        static_cast<std::uint32_t>(ranges_[0].next.load(std::memory_order_acquire) >> 32);
    if ((generation & 0xFFFFu) != (seen >> 16)) continue;  // that step is already over
    work(generation, static_cast<int>(seen & kPhaseMembersMask), slot);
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
