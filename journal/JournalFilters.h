#pragma once
// A filter (JournalFilter) as the WHERE part of a statement over the
// measurements `m`, with its values in order: the queries, the samples made
// from a filter and the counts share it. Internal to journal/.

#include "journal/Journal.h"

#include <QString>
#include <QVariantList>

class JournalConnection;

struct Condition {
    QString sql; // " WHERE …", or empty for every measurement
    QVariantList values;
    bool none = false; // a material or sample the journal does not know: nothing can match
};

// Which measurements a text filter takes: those whose material's names or
// notes hold it, or (a count's two halves, each through its own index) only
// by the names, or only by the notes and not by the names.
enum class TextPart { Either, Names, NotesOnly };

Condition ConditionOf(const JournalConnection& c, const JournalFilter& filter, TextPart textPart = TextPart::Either);
