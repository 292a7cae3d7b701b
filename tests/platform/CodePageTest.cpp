#include "platform/CodePage1251.h"

#include <gtest/gtest.h>

TEST(CodePage1251, RoundTripsCyrillicAndMarksTheUnrepresentable)
{
    const QString text = QStringLiteral("№ Сreate Ёж ъ");
    const QByteArray bytes = ToCp1251(text);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xB9);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xD1);
    EXPECT_EQ(FromCp1251(bytes), text);
    EXPECT_EQ(ToCp1251(QStringLiteral("a€b")), QByteArray("a\x88"
                                                          "b"));
    EXPECT_EQ(ToCp1251(QStringLiteral("a中b")), QByteArray("a?b"));
    EXPECT_EQ(FromCp1251(QByteArray("\xC0\xE1", 2)), QStringLiteral("Аб"));
}

// Every one of the 256 bytes, the unassigned 0x98 included, comes back as it
// was: a file opened and saved unchanged keeps every byte.
TEST(CodePage1251, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(ToCp1251(FromCp1251(all)), all);
    EXPECT_EQ(FromCp1251(QByteArray("x\x98y", 3)), QStringLiteral("x\u0098y"));
    EXPECT_EQ(ToCp1251(QStringLiteral("x\u0098\u0099y")), QByteArray("x\x98?y"));
}
