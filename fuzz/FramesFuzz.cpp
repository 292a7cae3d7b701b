// Length-prefixed and chunked answers assembled from a transfer stream that
// the input describes: each read takes one control byte (fail, or how many
// bytes arrive) and then those bytes. Whatever the meter announces or sends,
// the receiving buffer is never overrun, a length-prefixed answer never
// reports more than its bound, and a chunked answer either completes with
// exactly its size or is given up.

#include "fuzz/FuzzSupport.h"
#include "link/Frames.h"
#include "link/Records.h"

#include <array>
#include <memory>

namespace {

// A meter whose every read result comes from the fuzz input; once the input
// is used up every read fails.
class FuzzTransport : public Transport {
public:
    explicit FuzzTransport(FuzzInput& input) : input_(input) {}

    int BulkWrite(const std::uint8_t*, int count) override { return count; }

    int BulkRead(std::uint8_t* buffer, int count) override
    {
        if (input_.Empty())
            return -110;
        const std::uint8_t control = input_.Byte();
        if (control >= 0xF0)
            return -(control & 0x0F) - 1;
        // Length words get four bytes mostly; other reads a share of the request.
        int arriving = count;
        if (control >= 0xC0)
            arriving = count * (control - 0xC0) / 0x30;
        const std::vector<std::uint8_t> bytes = input_.Bytes(static_cast<std::size_t>(arriving));
        std::copy(bytes.begin(), bytes.end(), buffer);
        return arriving;
    }

    bool Exhausted() const { return input_.Empty(); }

private:
    FuzzInput& input_;
};

constexpr std::array<int, 6> kLengthPrefixedBounds = {kVersionMax,
                                                      ArchiveRecord::kSize,
                                                      MaterialRecordNew::kTableSize,
                                                      MaterialRecordOld::kTableSize,
                                                      TScreenImageOld::kSize,
                                                      IndexBlock::kSizeOld};
constexpr std::array<int, 2> kChunkedSizes = {ArchiveRecord::kSize, IndexBlock::kSizeNew};

void ReadOneLengthPrefixed(FuzzTransport& link, int bound)
{
    // Exactly the size the callers give, so a write past it is caught.
    auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(std::max(4, bound)));
    const int result = ReadLengthPrefixed(link, buffer.get(), bound);
    FUZZ_CHECK(result <= bound);
}

void ReadOneChunked(FuzzTransport& link, int total, int maxAttempts)
{
    auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(total));
    ChunkRetry retry;
    retry.maxAttempts = maxAttempts;
    retry.pauseMs = 0;
    retry.wait = [](int) {};
    retry.keepTrying = [&link] { return !link.Exhausted(); };
    const int result = ReadChunked(link, buffer.get(), total, retry);
    FUZZ_CHECK(result == total || result == feGaveUp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    FuzzTransport link(input);
    while (!input.Empty()) {
        const std::uint8_t form = input.Byte();
        if (form & 0x80)
            ReadOneChunked(link, kChunkedSizes[form & 1], (form >> 1) & 7);
        else
            ReadOneLengthPrefixed(link, kLengthPrefixedBounds[form % kLengthPrefixedBounds.size()]);
    }
    return 0;
}
