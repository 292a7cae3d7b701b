#include "tests/output/spreadsheet/AllocationBudget.h"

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

// The program's allocator, replaced so budgets can watch it: every form that
// is not over-aligned, so that memory from any of them is freed by the same
// pair (a sanitizer's allocator would otherwise see one of its own blocks
// freed by ours). Over-aligned forms keep the library's own pairs, and
// nothing under test uses them.
void* operator new(std::size_t bytes)
{
    return Allocate(bytes);
}

void* operator new[](std::size_t bytes)
{
    return Allocate(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, const std::nothrow_t& nothrow) noexcept
{
    return operator new(bytes, nothrow);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
