#pragma once
// Archive records as a working meter stores them, for the fill benchmarks.

#include "link/Checksums.h"
#include "link/Records.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Records as a working meter stores them: series of one material, values of
// four decimals around the material's own, a measurement every few minutes of
// the working day, days one after another.
inline std::vector<std::uint8_t> PlausibleArchive(std::uint32_t count)
{
    std::mt19937 random(2017);
    std::vector<std::uint8_t> records(ArchiveRecord::kSize * count, 0);
    int material = 0;
    int minuteOfDay = 8 * 60;
    int day = 0;
    for (std::uint32_t j = 0; j < count; ++j) {
        if (random() % 5 == 0)
            material = static_cast<int>(random() % 13);
        minuteOfDay += 3 + static_cast<int>(random() % 40);
        if (minuteOfDay >= 18 * 60) {
            minuteOfDay = 8 * 60;
            ++day;
        }
        std::uint8_t* record = records.data() + ArchiveRecord::kSize * j;
        WriteU32(record, j + 1);
        const float expected = 0.03f + 0.15f * static_cast<float>(material);
        const float value =
            std::round(expected * (0.94f + 0.12f * static_cast<float>(random() % 1000) / 1000.0f) * 10000.0f) /
            10000.0f;
        const float rangeLow = 0.01f * static_cast<float>(material + 1);
        const float rangeHigh = 2.0f + static_cast<float>(material);
        std::memcpy(record + 4, &value, 4);
        std::memcpy(record + 8, &rangeLow, 4);
        std::memcpy(record + 12, &rangeHigh, 4);
        const std::uint8_t stamp[] = {
            static_cast<std::uint8_t>(random() % 60),     static_cast<std::uint8_t>(minuteOfDay % 60),
            static_cast<std::uint8_t>(minuteOfDay / 60),  static_cast<std::uint8_t>(1 + day % 28),
            static_cast<std::uint8_t>(1 + day / 28 % 12), static_cast<std::uint8_t>(17 + day / 336),
            static_cast<std::uint8_t>(material)};
        std::memcpy(record + 16, stamp, sizeof stamp);
    }
    return records;
}
