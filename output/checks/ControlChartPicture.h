#pragma once
// The control chart of a meter on a reference material as a picture for a
// file or paper, the same from the window and from tlm-cli: each check's mean
// against the day it was done, the centre line at the certified value, the
// warning limits at ±2σ dashed and the action limits at ±3σ, where σ came
// from, and the points that break a Western Electric rule marked with the
// rules' numbers and listed under the chart. Drawn with QPainter (Qt Gui's
// application object gives the fonts), in Russian or English whatever the
// interface language, numbers and days in that language's own forms.

#include "journal/JournalChecks.h"
#include "platform/FileReplacement.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

// What of the chart is drawn: moments and values from and to.
struct ControlChartRange {
    QDateTime From;
    QDateTime To;
    double Low = 0;
    double High = 0;
};

// Every point and every limit, with a little room around them.
ControlChartRange WholeControlChart(const CheckChart& chart);

// "Контрольная карта: прибор «…», зав. № …; эталон «…»" / "Control chart: …".
QString ControlChartTitle(const CheckChart& chart, std::int8_t language);
// The certified value, where σ came from and the limits: "λ_ref = 0,0340 ± 0,0005
// Вт/(м·К); σ = 0,00059 Вт/(м·К) по пределу погрешности прибора 3 % …".
QString ControlChartLimitsText(const CheckChart& chart, std::int8_t language);
// The numbers of the rules broken, "1, 2"; empty for none.
QString BrokenRulesText(unsigned rules);
// What rules 1 to 4 are, one line.
QString WesternElectricRulesText(std::int8_t language);

void PaintControlChart(QPainter& painter, const QRectF& area, const CheckChart& chart, const ControlChartRange& range,
                       std::int8_t language);

enum class ChartFileFormat { Png, Svg, Pdf };
// By the name's extension (any letter case); none for another.
std::optional<ChartFileFormat> ChartFileFormatOf(const QString& fileName);

// The picture in that format, written as every file is
// (platform/FileReplacement): 0, or why not (the system's error numbers and
// FileReplacement's codes; EIO where the picture could not be made). PNG and
// SVG are 1200 × 800 pixels, the PDF one landscape A4 page with its fonts. A
// read-only file is replaced only with the leave given.
int WriteControlChart(const QString& fileName, ChartFileFormat format, const CheckChart& chart,
                      const ControlChartRange& range, std::int8_t language,
                      const ReadOnlyReplacementAllowed& allowed = {});
