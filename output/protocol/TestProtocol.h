#pragma once
// The test report of one sample, the laboratory's deliverable, drawn from
// what the journal gives (journal/ReportContent.h): the laboratory with its
// accreditation, the number and revision (or "ПРОЕКТ" / "DRAFT" on every
// page of a draft), the customer, the item with its condition, the dates,
// the method and its deviations, the test conditions, each meter with its
// verification (a visible warning where it had expired on a test day) and its
// last reference check before the measurements (day, reference, E_n, passed or
// not; or none), the figures and the result with its uncertainty, Grubbs'
// test, a chart with the mean and the band ±U, every measurement with its
// notes and marks, what changed since the revision replaced, the statements a
// report must make, the signature lines and "Конец протокола" / "End of
// report". A4, every page with the number, revision and "страница N из M" /
// "page N of M".
// Drawn with QPainter, in Russian or English whatever the interface
// language; numbers and days in that language's own forms, not the
// desktop's, so a report reads the same wherever it is made. The PDF is
// PDF/A-1b with its fonts embedded, for archives.

#include "journal/ReportContent.h"
#include "platform/FileReplacement.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

class QPagedPaintDevice;

// The PDF (needs the application object of Qt Gui for its fonts); empty
// where Qt's writer failed.
QByteArray ProtocolPdf(const ReportContent& content);

// Paints every page on the device (a printer, the print preview's), its
// paper's top left corner the origin; false where the painter could not
// begin. The device's page layout is taken as it is.
bool PaintProtocol(const ReportContent& content, QPagedPaintDevice& device);

// Saves bytes (a draft made now, a revision as issued) as every file is
// saved (platform/FileReplacement): whole or not at all, a read-only file
// only where that was agreed; 0, or FileReplacement's code or the system's
// error number of what failed.
int SaveProtocolPdf(const QByteArray& pdf, const QString& path, const ReadOnlyReplacementAllowed& allowed = {});

// Texts as the report writes them: a value or figure with `decimals`
// decimals ("0,1234" in Russian, "0.1234" in English; "—" for none), half
// away from zero on its shortest decimal text; a day ("01.03.2024" /
// "2024-03-01"); a time of day ("08:01:00").
QString ProtocolNumber(double value, int decimals, std::int8_t language);
QString ProtocolDay(const QDate& day, std::int8_t language);
QString ProtocolTime(const QTime& time);
// An uncertainty: two significant digits, never fewer than four decimals.
QString ProtocolUncertainty(double value, std::int8_t language);
// A revision's change as its list prints it.
QString ProtocolChangeText(const ReportChange& change, std::int8_t language);
