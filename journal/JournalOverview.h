#pragma once
// What a window's filters offer of the journal before anything is filtered:
// the materials it holds (both names) and the moments of its first and last
// measurements.

#include <QDateTime>
#include <QString>

#include <vector>

class Journal;

// A material entry's names; either may be empty.
struct JournalMaterial {
    qint64 Id = -1;
    QString Ru;
    QString En;
};

// By the meter's clock, no zone; invalid both when the journal is empty.
struct JournalSpan {
    QDateTime First;
    QDateTime Last;
};

// Every material entry, in the order of the journal's own numbers.
std::vector<JournalMaterial> MaterialsOf(const Journal& journal);
JournalSpan SpanOf(const Journal& journal);
