#pragma once
// Memory for whole-picture buffers. Blocks of many megabytes are backed by huge pages where the
// system allows it: the first write to a fresh block then faults once per 2 MiB instead of once
// per 4 KiB, which on a large scan costs more than the work done in it.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace orbasel {

// Null when the memory cannot be had; release with std::free.
void* AllocateLarge(std::size_t bytes) noexcept;

template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() noexcept = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = AllocateLarge(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    // resize(n) and a vector of n leave the elements default-initialised, so a buffer that is
    // written whole before it is read is not cleared first.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    friend bool operator==(const LargeAllocator&, const LargeAllocator<U>&) noexcept {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace orbasel
