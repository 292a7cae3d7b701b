#pragma once
// The archive's statistics as texts in the current language and the regional
// number format: the cells of the per-material table (shown, copied and
// printed alike), its clipboard text, the notes on what the figures leave
// out, and the status line under the archive table.

#include "tables/ArchiveStatistics.h"

#include <QString>
#include <QStringList>

#include <vector>

// Written where a figure does not exist (no number, one number for a spread).
inline const QString kNoFigureText = QStringLiteral("—");

// The material's name, and its number as the materials window counts it
// (index + 1) where another material of the same name is listed beside it
// (materialIndex >= 0).
QString MaterialLabel(const QString& material, int materialIndex);

// Material, n, mean, standard deviation, variation in %, minimum, maximum,
// first date, last date, NAN rows.
QStringList MaterialStatisticsHeaders();
QStringList MaterialStatisticsCells(const MaterialStatistics& statistics);

// One row per material, then the whole table's row when there is more than
// one material.
std::vector<QStringList> MaterialStatisticsRows(const ArchiveStatistics& statistics);

// The header and the rows, tab-separated, every line ended by CR LF, as the
// Edit menu copies a selection of the archive table.
QString MaterialStatisticsClipboardText(const ArchiveStatistics& statistics);

// Plain sentences: the table is empty; rows whose value is NAN or no number
// were left out (with their record numbers).
QStringList LeftOutNotes(const ArchiveStatistics& statistics);
// The same, then how the spread is taken when there are figures.
QStringList StatisticsNotes(const ArchiveStatistics& statistics);

// The status line under the archive table for the figures of its selected
// rows (selected) or of all of them.
QString StatusLineText(const ValueFigures& figures, bool selected);

// Record numbers as a note names them: the first few, then an ellipsis.
QString ListedRecords(const QStringList& records);
