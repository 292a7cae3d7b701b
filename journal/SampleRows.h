#pragma once
// A sample's row as both databases keep it: its columns in one order, read
// into a JournalSample and bound from one, and the sample as its history
// entries show it. Internal to journal/.

#include "journal/Journal.h"

#include <QJsonObject>
#include <QSqlQuery>
#include <QString>

// Every column of a sample but its name's digest, its id first.
extern const QString kSampleColumns;
JournalSample SampleOfRow(const QSqlQuery& query, int first = 0);
// The fields after the name, in kSampleColumns' order from `material` on.
void BindSampleFields(QSqlQuery& query, const JournalSample& sample);
// The UPDATE's SET part of those fields ("material = ?, …").
QString SampleFieldAssignments();
QJsonObject SampleJson(const JournalSample& sample);

class JournalConnection;
// The sample of that name; none where the journal has none.
std::optional<JournalSample> SampleOfName(const JournalConnection& c, const QString& name);
// The same, or JournalError naming the journal and the name.
JournalSample RequiredSample(const JournalConnection& c, const QString& name);
// Inside a change: refuses the fields of the sample of that id (SampleRefused,
// SampleFields.h) that SampleProblems refuses, with the first day its members
// were tested, a sample ID another sample has, a meter the register lacks.
void CheckSampleFields(const JournalConnection& c, const JournalSample& sample, qint64 id);
