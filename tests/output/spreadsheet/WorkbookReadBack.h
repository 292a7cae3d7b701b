#pragma once
// Real workbooks read back with openpyxl (Debian's python3-openpyxl): the
// reader prints each sheet's name, size, a digest of its cell texts, column
// widths, alignments and value types as JSON.

#include "platform/GridData.h"
#include "texts/MainTexts.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// A six-column archive as a read leaves it: header row, then rows numbered from 1.
inline GridData ArchiveGrid(int rowCount)
{
    GridData grid(6, rowCount);
    const QStringList headers = ArchiveHeaders(0);
    for (int col = 0; col < headers.size(); ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 1; row < rowCount; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetCell(1, row, QStringLiteral("Газобетон плотностью %1").arg(row % 700));
        grid.SetCell(2, row, QStringLiteral("0.03 - 2.00"));
        grid.SetCell(3, row, QStringLiteral("0.%1").arg(row % 10000, 4, 10, QLatin1Char('0')));
        grid.SetCell(4, row, QStringLiteral("17.05.2016"));
        grid.SetCell(5, row, QStringLiteral("12:%1:07").arg(row % 60, 2, 10, QLatin1Char('0')));
    }
    return grid;
}

inline QJsonObject ReadWorkbook(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_WORKBOOK_READER), path});
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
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
