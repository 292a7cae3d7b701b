/*
 * Fills the statistics and chart texts, each pair Russian first, with their %-markers left for the
 * code that shows them. The note texts nest: NotANumberNote or UnreadableNote takes the row count
 * in %1. Its %2 takes RecordNumbers already filled, or nothing.
 */
#include "texts/StatisticsTexts.h"

// Worked case from the window's tests: NotANumberNote with %1 as 2 and %2 as RecordNumbers filled
// with 7 reads "Строк со значением NAN: 2 (№ 7). Они не вошли в расчёт.". The per-material headers
// run in the order of the window's ten columns, MeanHeader third, and the clipboard text and
// report reuse them. CountHeader and NotANumberHeader read the same in both languages.
// DeviationNote states the rule the figures keep: the deviation divides by n − 1, so a material
// with one measurement has no deviation or variation. Its cells then show a placeholder instead of
// a number.
const TStatisticsTexts StatisticsTexts = {
    .AnalysisMenu = {QStringLiteral("Анализ"), QStringLiteral("Analysis")},
    .StatisticsItem = {QStringLiteral("Статистика по материалам"), QStringLiteral("Statistics by material")},
    .ChartItem = {QStringLiteral("График"), QStringLiteral("Chart")},

    .WholeTableSummary = {QStringLiteral("Таблица — измерений: %1, среднее: %2, мин.: %3, макс.: %4 Вт/(м*К)"),
                          QStringLiteral("Table — measurements: %1, mean: %2, min: %3, max: %4 W/(m*K)")},
    .SelectionSummary = {QStringLiteral("Выделено — измерений: %1, среднее: %2, мин.: %3, макс.: %4 Вт/(м*К)"),
                         QStringLiteral("Selection — measurements: %1, mean: %2, min: %3, max: %4 W/(m*K)")},
    .WholeTableNoMeasurement = {QStringLiteral("Таблица — измерений нет"), QStringLiteral("Table — no measurements")},
    .SelectionNoMeasurement = {QStringLiteral("Выделено — измерений нет"),
                               QStringLiteral("Selection — no measurements")},
    .NotANumberCount = {QStringLiteral("NAN: %1"), QStringLiteral("NAN: %1")},
    .UnreadableCount = {QStringLiteral("не числа: %1"), QStringLiteral("not numbers: %1")},

    .MaterialHeader = {QStringLiteral("Материал"), QStringLiteral("Material")},
    .CountHeader = {QStringLiteral("n"), QStringLiteral("n")},
    .MeanHeader = {QStringLiteral("Среднее, Вт/(м*К)"), QStringLiteral("Mean, W/(m*K)")},
    .DeviationHeader = {QStringLiteral("СКО"), QStringLiteral("Std. dev.")},
    .VariationHeader = {QStringLiteral("Вариация, %"), QStringLiteral("CV, %")},
    .MinimumHeader = {QStringLiteral("Мин."), QStringLiteral("Min")},
    .MaximumHeader = {QStringLiteral("Макс."), QStringLiteral("Max")},
    .FirstDateHeader = {QStringLiteral("Первая дата"), QStringLiteral("First date")},
    .LastDateHeader = {QStringLiteral("Последняя дата"), QStringLiteral("Last date")},
    .NotANumberHeader = {QStringLiteral("NAN"), QStringLiteral("NAN")},
    .AllMaterials = {QStringLiteral("Все материалы"), QStringLiteral("All materials")},
    .ReportTitle = {QStringLiteral("Статистика по материалам"), QStringLiteral("Statistics by material")},
    .NumberedMaterial = {QStringLiteral("%1 (материал %2)"), QStringLiteral("%1 (material %2)")},

    .EmptyTable = {QStringLiteral("Таблица пуста: в ней нет ни одного измерения."),
                   QStringLiteral("The table is empty: it holds no measurement.")},
    .NotANumberNote = {QStringLiteral("Строк со значением NAN: %1%2. Они не вошли в расчёт."),
                       QStringLiteral("Rows whose value is NAN: %1%2. They are left out of the figures.")},
    .UnreadableNote = {QStringLiteral("Строк, где значение не число: %1%2. Они не вошли в расчёт."),
                       QStringLiteral("Rows whose value is no number: %1%2. They are left out of the figures.")},
    .RecordNumbers = {QStringLiteral(" (№ %1)"), QStringLiteral(" (No. %1)")},
    .DeviationNote =
        {QStringLiteral("СКО — выборочное (n − 1); СКО и вариация есть только при двух и более измерениях."),
         QStringLiteral("Std. dev. is the sample one (n − 1); it and the CV need two or more measurements.")},
};
