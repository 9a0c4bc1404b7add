// Counts the program's heap allocations: linking AllocationCount.cpp replaces the global operator
// new with one that counts its calls. For benchmarks, which run on one thread.
#pragma once

#include <cstddef>

std::size_t heapAllocations() noexcept;
