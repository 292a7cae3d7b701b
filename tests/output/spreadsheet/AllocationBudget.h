#pragma once
// A ceiling on what the C++ allocator may be asked for while a scope runs, so
// a test can tell an operation that needs memory in proportion to its data
// from one that needs it in proportion to a shape, cheaply: past the ceiling
// operator new throws std::bad_alloc at once instead of touching gigabytes.
// Counts operator new on the constructing thread only (Qt's texts and C
// libraries allocate with malloc and are not counted).

#include <cstddef>

class AllocationBudget {
public:
    explicit AllocationBudget(std::size_t bytes);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    // What was granted since construction, and whether a request was refused.
    std::size_t Granted() const { return granted_; }
    bool Refused() const { return refused_; }

    // Called by operator new: throws std::bad_alloc for a request that would
    // spend more than is left; smaller requests after it still succeed.
    void Charge(std::size_t bytes);

private:
    std::size_t limit_;
    std::size_t granted_ = 0;
    bool refused_ = false;
    AllocationBudget* outer_;
};
