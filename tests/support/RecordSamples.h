#pragma once
// What the record and table tests share: the text settings of a test (point
// or comma, Russian or English, names as at start-up) and material tables as
// a meter keeps them.

#include "link/Checksums.h"
#include "link/Records.h"
#include "platform/Locale.h"
#include "tests/support/FormatsScope.h"
#include "texts/Language.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes AsBytes(const QByteArray& text)
{
    return Bytes(text.begin(), text.end());
}

// One archive record's 28 bytes; moment: second, minute, hour, day, month,
// year - 2000, as the meter stores them.
inline Bytes ArchiveRecordBytes(std::int32_t number, float value, float low, float high,
                                std::array<std::uint8_t, 6> moment, std::uint8_t material)
{
    Bytes bytes(ArchiveRecord::kSize, 0);
    WriteU32(bytes.data(), static_cast<std::uint32_t>(number));
    std::memcpy(bytes.data() + 4, &value, 4);
    std::memcpy(bytes.data() + 8, &low, 4);
    std::memcpy(bytes.data() + 12, &high, 4);
    std::memcpy(bytes.data() + 16, moment.data(), 6);
    bytes[22] = material;
    return bytes;
}

// Point or comma locale, Russian or English interface, names as at start-up.
class RecordTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Formats().DecimalSeparator = QLatin1Char('.');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Lang = 0;
        names = InitialMaterialNames();
    }
    void TearDown() override { Lang = 0; }
    static void UseComma() { Formats().DecimalSeparator = QLatin1Char(','); }

    // The materials' names a read brings, as at start-up until a test reads some.
    MaterialNameTable names;

private:
    FormatsScope formats_; // puts the regional formats back
};

inline Bytes OldTable()
{
    Bytes table(MaterialRecordOld::kTableSize, 0x5A);
    for (int k = 0; k < MaterialRecordOld::kCount; ++k) {
        MaterialRecordOld material;
        material.RangeMin = 0.05f * static_cast<float>(k + 1);
        material.RangeMax = 0.5f + static_cast<float>(k);
        material.HeatingPower = 1.5f;
        material.NameRu = QStringLiteral("Мат %1").arg(k);
        material.NameEn = QStringLiteral("Mat %1").arg(k);
        MaterialRecordOld::Build(table.data() + MaterialRecordOld::kSize * k, material);
    }
    return table;
}

inline Bytes NewTable()
{
    Bytes table(MaterialRecordNew::kTableSize, 0x5A);
    for (int k = 0; k < MaterialRecordNew::kCount; ++k) {
        MaterialRecordNew material;
        material.Coded = ExpectedToCoded(0.01 * (k + 1));
        material.NameRu = QStringLiteral("Материал номер %1").arg(k);
        material.NameEn = QStringLiteral("Material number %1").arg(k);
        MaterialRecordNew::Build(table.data() + MaterialRecordNew::kSize * k, material);
    }
    return table;
}
