#pragma once

#include <atomic>
#include <cstddef>

// Counts every global operator new in the benchmark process, so a benchmark
// can report heap allocations per iteration next to its time.
namespace AllocationCounter {
std::size_t count();
}
