// A value that two threads read and write whole: one aligned 32-bit word, never torn.
// Used for every field of the settings record and the run flags, which the window thread
// and the simulation worker share without locks.
#pragma once

#include <atomic>

namespace zozava {

// Wraps std::atomic so that a record of such values can still be copied (the batch runner
// gives each parallel job its own copy) and read and assigned like a plain field.
template <class T, std::memory_order Load = std::memory_order_relaxed,
          std::memory_order Store = std::memory_order_relaxed>
class Shared {
 public:
  static_assert(std::atomic<T>::is_always_lock_free);
  constexpr Shared() : value_(T{}) {}
  constexpr Shared(T v) : value_(v) {}  // NOLINT(google-explicit-constructor)
  Shared(const Shared& other) : value_(other.load()) {}
  Shared& operator=(const Shared& other) {
    store(other.load());
    return *this;
  }
  Shared& operator=(T v) {
    store(v);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT(google-explicit-constructor)
  T load() const { return value_.load(Load); }
  void store(T v) { value_.store(v, Store); }

 private:
  std::atomic<T> value_;
};

// Flags that must be seen by the other thread in the order they were written.
template <class T>
using OrderedShared = Shared<T, std::memory_order_seq_cst, std::memory_order_seq_cst>;

}  // namespace zozava
