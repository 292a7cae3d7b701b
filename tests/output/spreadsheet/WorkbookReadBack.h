#pragma once
// Real workbooks read back with openpyxl (Debian's python3-openpyxl): the
// reader prints each sheet's name, size, a digest of its cells as the
// spreadsheet shows them (numbers, dates and times through their number
// formats and the regional decimal separator), column widths, alignments, and
// each column's value types and number formats as JSON.

#include "platform/GridData.h"
#include "platform/Locale.h"
#include "texts/MainTexts.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// A six-column archive as a read leaves it, in the regional forms: header
// row, then rows numbered from 1.
inline GridData ArchiveGrid(int rowCount)
{
    const QString range = FormatFixed(0.03, 2) + QStringLiteral(" - ") + FormatFixed(2, 2);
    const QString day = FormatShortDate(QDate(2016, 5, 17));
    GridData grid(6, rowCount);
    const QStringList headers = ArchiveHeaders(0);
    for (int col = 0; col < headers.size(); ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 1; row < rowCount; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetCell(1, row, QStringLiteral("Газобетон плотностью %1").arg(row % 700));
        grid.SetCell(2, row, range);
        grid.SetCell(3, row, FormatFixed((row % 10000) / 10000.0, 4));
        grid.SetCell(4, row, day);
        grid.SetCell(5, row, QStringLiteral("12:%1:07").arg(row % 60, 2, 10, QLatin1Char('0')));
    }
    return grid;
}

inline QJsonObject ReadWorkbook(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral(TLM_PYTHON3),
                 {QStringLiteral(TLM_WORKBOOK_READER), path, QString(Formats().DecimalSeparator)});
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// The value types and number formats each archive column's records become,
// as a spreadsheet turns typed texts into values: the number an integer, the
// value a number with its four decimals, the date a date in the regional short
// date form, the time a time; names and ranges stay text. The header row is
// text. (A value with only zero decimals reads back as a whole number.)
inline void ExpectArchiveColumnTypes(const QJsonObject& sheet, bool withHeader)
{
    const QString dateFormat = QString(Formats().ShortDateFormat).replace(QLatin1Char('M'), QLatin1Char('m'));
    const QJsonObject columns = sheet[QStringLiteral("columns")].toObject();
    struct Column {
        const char* letter;
        QStringList types; // those that may be met; the first must be
        QString format;
    };
    const Column expected[] = {
        {"A", {QStringLiteral("int")}, QStringLiteral("0")},
        {"B", {QStringLiteral("str")}, QStringLiteral("General")},
        {"C", {QStringLiteral("str")}, QStringLiteral("General")},
        {"D", {QStringLiteral("float"), QStringLiteral("int")}, QStringLiteral("0.0000")},
        {"E", {QStringLiteral("datetime")}, dateFormat},
        {"F", {QStringLiteral("time"), QStringLiteral("datetime")}, QStringLiteral("hh:mm:ss")},
    };
    for (const Column& column : expected) {
        const QJsonObject read = columns[QLatin1String(column.letter)].toObject();
        const QJsonArray types = read[QStringLiteral("types")].toArray();
        EXPECT_TRUE(types.contains(column.types.front())) << column.letter;
        for (const QJsonValue& type : types) {
            EXPECT_TRUE(column.types.contains(type.toString()))
                << column.letter << ": " << type.toString().toStdString();
        }
        EXPECT_EQ(read[QStringLiteral("formats")].toArray(), QJsonArray{column.format}) << column.letter;
    }
    if (withHeader) {
        EXPECT_EQ(sheet[QStringLiteral("header_types")].toArray(), QJsonArray{QStringLiteral("str")});
    }
}

inline QString RowsDigest(const GridData& grid, int firstRow, int count)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (int row = firstRow; row < firstRow + count; ++row) {
        QStringList texts;
        for (int col = 0; col < grid.ColCount(); ++col)
            texts << grid.Cell(col, row);
        digest.addData((texts.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    }
    return QString::fromLatin1(digest.result().toHex());
}
