// A file of its own, so that the compiler never sees a replaced new and delete inlined together
// (it would take the malloc/free pair for a mismatch).
#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t allocationCount = 0;
} // namespace

std::size_t heapAllocations() noexcept
{
    return allocationCount;
}

void* operator new(std::size_t size)
{
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
