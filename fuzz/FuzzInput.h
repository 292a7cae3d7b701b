#pragma once
// Reads a fuzz input as a sequence of small decisions followed by raw bytes,
// so one input can choose a generation, a language, a decimal separator and
// still hand the rest over as a record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::size_t Remaining() const { return size_ - at_; }

    // The next byte, 0 once the input is used up.
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool Flag() { return (Byte() & 1) != 0; }

    // Exactly `count` bytes: what is left of the input, padded with zeros.
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        std::vector<std::uint8_t> out(count, 0);
        const std::size_t taken = std::min(count, Remaining());
        if (taken > 0)
            std::memcpy(out.data(), data_ + at_, taken);
        at_ += taken;
        return out;
    }

    // Everything that is left.
    std::vector<std::uint8_t> Rest() { return Bytes(Remaining()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
