#include "tests/support/alloc_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vantrel::test {
namespace {

std::atomic<std::int64_t> gCount{0};
std::atomic<std::int64_t> gFailAt{-1};
std::atomic<bool> gFailOnward{false};
std::atomic<bool> gFired{false};

void Reset(std::int64_t failAt, bool onward) {
    gFailAt.store(-1);
    gCount.store(0);
    gFired.store(false);
    gFailOnward.store(onward);
    gFailAt.store(failAt);
}

}  // namespace

void FailAllocationNumber(std::int64_t k) {
    Reset(k, false);
}
void FailAllocationsFrom(std::int64_t k) {
    Reset(k, true);
}
void DisarmAllocationFailure() {
    Reset(-1, false);
}
std::int64_t AllocationsSinceArm() {
    return gCount.load();
}
bool AllocationFailureFired() {
    return gFired.load();
}

bool ShouldFailAllocation() {
    const std::int64_t failAt = gFailAt.load(std::memory_order_relaxed);
    if (failAt < 0) return false;
    const std::int64_t n = gCount.fetch_add(1);
    if (n == failAt || (gFailOnward.load() && n > failAt)) {
        gFired.store(true);
        return true;
    }
    return false;
}

}  // namespace vantrel::test

void* operator new(std::size_t size) {
    if (vantrel::test::ShouldFailAllocation()) throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
