// A test allocator that fails on request: link alloc_failure.cpp into a test
// executable (vantrel_add_test(... ${VANTREL_ALLOC_FAILURE_SOURCE})) and the
// global operator new of that executable throws std::bad_alloc at the k-th
// allocation after arming. Thread-safe counters; off unless armed.
#pragma once

#include <cstdint>

namespace vantrel::test {

// The k-th allocation from now (0 = the very next one) fails; later ones succeed.
void FailAllocationNumber(std::int64_t k);
// Every allocation from the k-th on fails.
void FailAllocationsFrom(std::int64_t k);
// Back to normal.
void DisarmAllocationFailure();
// Allocations counted since the last arm or disarm.
std::int64_t AllocationsSinceArm();
// True when the armed failure has fired.
bool AllocationFailureFired();

}  // namespace vantrel::test
