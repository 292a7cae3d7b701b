// A sample's test protocol of 2 000 measurements written to PDF (set figure:
// 1 s), from the entries and figures the journal gives.
#include "output/protocol/TestProtocol.h"
#include "tests/journal/JournalSamples.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

ProtocolContent LargeProtocol(std::int8_t language)
{
    ProtocolContent content;
    content.Header = {QStringLiteral("Лаборатория теплофизики"), QStringLiteral("г. Самара"), QStringLiteral("1"),
                      QDate(2024, 3, 10)};
    content.Sample.Name = QStringLiteral("Образец 1");
    content.Language = language;
    double sum = 0;
    double squares = 0;
    for (const Measurement& m : SampleArchive(1, 2000)) {
        JournalEntry entry;
        entry.Taken = m;
        content.Measurements.push_back(entry);
        sum += m.Value;
        squares += m.Value * m.Value;
    }
    JournalFigures& f = content.Figures;
    f.Count = 2000;
    f.Mean = sum / 2000;
    f.StandardDeviation = std::sqrt((squares - sum * sum / 2000) / 1999);
    f.VariationPercent = f.StandardDeviation / f.Mean * 100;
    f.Minimum = 0.05;
    f.Maximum = 0.05 + 996 / 10000.0;
    f.First = QDateTime(content.Measurements.front().Taken.Date, content.Measurements.front().Taken.Time);
    f.Last = QDateTime(content.Measurements.back().Taken.Date, content.Measurements.back().Taken.Time);
    return content;
}

void ProtocolPdf2000(benchmark::State& state)
{
    const ProtocolContent content = LargeProtocol(static_cast<std::int8_t>(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("protocol.pdf"));
    for (auto _ : state) {
        QString error;
        if (!WriteProtocolPdf(content, path, error))
            state.SkipWithError("the protocol was not written");
    }
}
BENCHMARK(ProtocolPdf2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
