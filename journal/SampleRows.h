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
