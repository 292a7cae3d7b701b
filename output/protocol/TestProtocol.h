#pragma once
// The test protocol of one sample, the laboratory's deliverable: a header
// (laboratory, protocol number and date, the sample and its fields, the
// meter, the operator), every measurement, the figures, a chart of the series
// with its mean, and signature lines; A4, every page numbered "N of M".
// Drawn with QPainter on Qt's PDF writer, in Russian or English whatever the
// interface language; numbers and dates in that language's own forms, not
// the desktop's, so a protocol reads the same wherever it is written.

#include "journal/Journal.h"
#include "platform/FileReplacement.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

struct ProtocolHeader {
    QString Laboratory; // name
    QString Address;
    QString Number; // the protocol's number
    QDate Date;     // of the protocol
};

struct ProtocolContent {
    ProtocolHeader Header;
    JournalSample Sample;
    std::vector<JournalEntry> Measurements; // in order, numbered from 1
    JournalFigures Figures;
    std::int8_t Language = 0; // 0 Russian, 1 English
};

// The protocol of a sample of the journal, its figures the journal's own.
ProtocolContent ProtocolOf(const Journal& journal, const JournalSampleFigures& sample, const ProtocolHeader& header,
                           std::int8_t language);

// Texts as the protocol writes them: a value or figure with `decimals`
// decimals ("0,1234" in Russian, "0.1234" in English; "—" for none), a day
// ("01.03.2024" / "2024-03-01"), a time of day ("08:01:00").
QString ProtocolNumber(double value, int decimals, std::int8_t language);
QString ProtocolDay(const QDate& day, std::int8_t language);
QString ProtocolTime(const QTime& time);

// The meter's version texts the measurements know, one each, "; " between;
// empty where none is known.
QString MeterVersionsOf(const std::vector<JournalEntry>& measurements);

// Writes the PDF (needs the application object of Qt Gui for its fonts)
// through platform/FileReplacement: whole or not at all, a read-only file
// only where allowed names it; false, with the reason in the interface
// language in `error`, where the file cannot be written.
bool WriteProtocolPdf(const ProtocolContent& content, const QString& path, QString& error,
                      const ReadOnlyReplacementAllowed& allowed = {});

// The laboratory's name and address the protocols carry, in the program's
// settings (Qt's, under XDG).
namespace ProtocolSettings {
QString Laboratory();
QString Address();
void SetLaboratory(const QString& text);
void SetAddress(const QString& text);
} // namespace ProtocolSettings
