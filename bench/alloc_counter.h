// A counting allocator for the benchmarks: every global operator new in this binary is
// counted, so a benchmark can report heap allocations per iteration.
#pragma once

#include <cstdint>

namespace bench {

uint64_t AllocationCount();

// Counts the allocations between construction and allocations().
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t allocations() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};

}  // namespace bench
