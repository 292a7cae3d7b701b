#pragma once
// A Transport that plays back a script of read answers and records every
// transfer asked of it, for the frame and exchange logic tests.

#include "link/Frames.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <variant>
#include <vector>

class ScriptedTransport : public Transport {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The next read delivers these bytes (at most as many as asked for).
    void QueueRead(Bytes bytes) { reads_.push_back(std::move(bytes)); }
    // The next read fails with this (negative) result.
    void QueueFailure(int result) { reads_.push_back(result); }
    void QueueLength(std::uint32_t length)
    {
        QueueRead({static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)});
    }
    // The next write fails with this (negative) result.
    void QueueWriteFailure(int result) { writeFailures_.push_back(result); }

    int BulkWrite(const std::uint8_t* bytes, int count) override
    {
        writes.emplace_back(bytes, bytes + count);
        if (!writeFailures_.empty()) {
            const int result = writeFailures_.front();
            writeFailures_.pop_front();
            return result;
        }
        return count;
    }

    int BulkRead(std::uint8_t* buffer, int count) override
    {
        readSizes.push_back(count);
        if (reads_.empty())
            return -110; // nothing scripted: the meter stays silent, a timeout
        auto next = std::move(reads_.front());
        reads_.pop_front();
        if (const int* failure = std::get_if<int>(&next))
            return *failure;
        const auto& bytes = std::get<Bytes>(next);
        const int size = std::min(count, static_cast<int>(bytes.size()));
        if (size > 0)
            std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(size));
        return size;
    }

    bool Exhausted() const { return reads_.empty(); }

    std::vector<Bytes> writes;
    std::vector<int> readSizes;

private:
    std::deque<std::variant<Bytes, int>> reads_;
    std::deque<int> writeFailures_;
};
