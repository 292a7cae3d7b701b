#include "AllocationBudget.h"

#include <cstdlib>
#include <new>

namespace {
thread_local AllocationBudget* currentBudget = nullptr;

void* Allocate(std::size_t bytes)
{
    if (AllocationBudget* budget = currentBudget)
        budget->Charge(bytes);
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}
} // namespace

AllocationBudget::AllocationBudget(std::size_t bytes) : limit_(bytes), outer_(currentBudget)
{
    currentBudget = this;
}

AllocationBudget::~AllocationBudget()
{
    currentBudget = outer_;
}

void AllocationBudget::Charge(std::size_t bytes)
{
    if (bytes > limit_ - granted_) {
        refused_ = true;
        throw std::bad_alloc();
    }
    granted_ += bytes;
}

// The program's allocator, replaced so budgets can watch it. The array and
// no-throw forms of the standard library call these; aligned forms keep their
// own, which nothing under test uses.
void* operator new(std::size_t bytes)
{
    return Allocate(bytes);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
