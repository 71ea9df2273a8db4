#pragma once
// Memory for objects of one size, handed out from chunks of many, the last
// freed block first. Objects made one after another then lie side by side
// instead of among everything allocated in between: a run's stack of cones,
// made before thousands of decorations, stays a few megabytes that a step can
// walk, not a stride through gigabytes. Freed blocks are kept for reuse, never
// returned. Safe to use from several threads.

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_POISONS 1
#endif
#endif
#ifdef ENGINE_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace engine {

template <size_t Size, size_t Align = alignof(std::max_align_t)>
class BlockPool {
 public:
  static constexpr size_t kBlock = (Size + Align - 1) / Align * Align;

  void* Take() {
    std::lock_guard lock(mutex);
    if (spare.empty()) Grow();
    void* p = spare.back();
    spare.pop_back();
#ifdef ENGINE_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(p, kBlock);
#endif
    return p;
  }

  void Give(void* p) {
    if (!p) return;
    std::lock_guard lock(mutex);
#ifdef ENGINE_POOL_POISONS
    // A use after free is still caught as the heap would catch it.
    ASAN_POISON_MEMORY_REGION(p, kBlock);
#endif
    spare.push_back(p);
  }

 private:
  static constexpr size_t kPerChunk = 256;
  void Grow() {
    auto* chunk = static_cast<std::byte*>(::operator new(kBlock * kPerChunk, std::align_val_t{Align}));
    chunks.emplace_back(chunk);
    // Taken from the back: the lowest address first.
    for (size_t i = kPerChunk; i-- > 0;) {
#ifdef ENGINE_POOL_POISONS
      ASAN_POISON_MEMORY_REGION(chunk + i * kBlock, kBlock);
#endif
      spare.push_back(chunk + i * kBlock);
    }
  }
  struct Release {
    void operator()(std::byte* p) const { ::operator delete(p, std::align_val_t{Align}); }
  };
  std::mutex mutex;
  std::vector<std::unique_ptr<std::byte, Release>> chunks;
  std::vector<void*> spare;
};

// A base that gives a class its own pool: `class T : public Pooled<T>`.
// Only for classes nothing derives from (every request is for one T).
template <class T>
class Pooled {
 public:
  static void* operator new(size_t) { return Pool().Take(); }
  static void operator delete(void* p) noexcept { Pool().Give(p); }

 private:
  // The type is deduced, so that T is complete by the time it is named.
  static auto& Pool() {
    // Made once and never destroyed: objects may outlive static destructors' turn.
    static auto* pool = new BlockPool<sizeof(T), alignof(T)>;
    return *pool;
  }
};

}  // namespace engine
