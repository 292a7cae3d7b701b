#include "output/protocol/TestProtocol.h"
#include "tests/journal/JournalSamples.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The PDF as pdftotext reads it, one entry per page.
QStringList PdfPages(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A number as the protocol's language writes it, formatted here on its own.
QString Written(double value, int decimals, std::int8_t language)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    QString written = QString::fromLatin1(text);
    return language == 1 ? written : written.replace(QLatin1Char('.'), QLatin1Char(','));
}

class ProtocolPdf : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        JournalLocation location;
        QString error;
        ASSERT_TRUE(ParseJournalLocation(folder_.filePath(QStringLiteral("journal.sqlite")), location, error));
        journal_ = std::make_unique<Journal>(location);
        journal_->Import(SampleArchive(1, 150, 3),
                         {QDateTime(QDate(2024, 3, 9), QTime(10, 0)), QStringLiteral("ТЛМ-1.1 v2.07"), {}});
    }

    std::int8_t Language() const { return static_cast<std::int8_t>(GetParam()); }

    QStringList Protocol(const QString& sampleName, const QString& file)
    {
        const auto sample = journal_->SampleNamed(sampleName);
        EXPECT_TRUE(sample);
        const ProtocolHeader header{QStringLiteral("Лаборатория теплофизики"),
                                    QStringLiteral("г. Самара, ул. Тестовая, 1"), QStringLiteral("17/24"),
                                    QDate(2024, 3, 10)};
        const ProtocolContent content = ProtocolOf(*journal_, *sample, header, Language());
        QString error;
        const QString pdf = folder_.filePath(file);
        EXPECT_TRUE(WriteProtocolPdf(content, pdf, error)) << error.toStdString();
        if (qEnvironmentVariableIsSet("TLM_KEEP_PROTOCOL"))
            QFile::copy(pdf, qEnvironmentVariable("TLM_KEEP_PROTOCOL") + QLatin1Char('-') + file);
        return PdfPages(pdf);
    }

    QTemporaryDir folder_;
    std::unique_ptr<Journal> journal_;
};

TEST_P(ProtocolPdf, EveryMeasurementAndTheFiguresAsTheTestComputesThem)
{
    JournalFilter material;
    material.Material = QStringLiteral("Material 2");
    JournalSample sample;
    sample.Name = QStringLiteral("Образец «Г-2»");
    sample.Material = QStringLiteral("Газобетон D500");
    sample.SampleId = QStringLiteral("ГБ-0042");
    sample.Operator = QStringLiteral("Петров П. П.");
    sample.Received = QDate(2024, 2, 28);
    ASSERT_EQ(journal_->AddSample(sample, material), 50);
    const QStringList pages = Protocol(sample.Name, QStringLiteral("protocol.pdf"));
    ASSERT_GE(pages.size(), 2);
    const QString text = pages.join(QLatin1Char('\n'));
    const std::int8_t l = Language();

    // The measurements, numbered, as the test made them: numbers 2, 5, 8, …
    std::vector<double> values;
    long long keys = 0; // the values in ten-thousandths, exact
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0, 0));
    for (int i = 0; i < 50; ++i) {
        const qint64 record = 2 + 3 * i;
        const double value = 0.05 + static_cast<double>(record % 997) / 10000.0;
        values.push_back(value);
        keys += 500 + record % 997;
        const QDateTime moment = start.addSecs(60 * record);
        const QString day = l == 1 ? moment.date().toString(QStringLiteral("yyyy-MM-dd"))
                                   : moment.date().toString(QStringLiteral("dd.MM.yyyy"));
        const QString row =
            QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s+%4\\s+%5\\s*$")
                .arg(i + 1)
                .arg(record)
                .arg(QRegularExpression::escape(day), moment.time().toString(QStringLiteral("HH:mm:ss")),
                     QRegularExpression::escape(Written(value, 4, l)));
        EXPECT_TRUE(text.contains(QRegularExpression(row, QRegularExpression::MultilineOption))) << row.toStdString();
    }
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double sd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const QString figures[][2] = {
        {QStringLiteral("Число измерений n"), QStringLiteral("Number of measurements n")},
        {QStringLiteral("Среднее, Вт/(м·К)"), QStringLiteral("Mean, W/(m·K)")},
        {QStringLiteral("Стандартное отклонение s, Вт/(м·К)"), QStringLiteral("Standard deviation s, W/(m·K)")},
        {QStringLiteral("Коэффициент вариации, %"), QStringLiteral("Coefficient of variation, %")},
        {QStringLiteral("Минимум, Вт/(м·К)"), QStringLiteral("Minimum, W/(m·K)")},
        {QStringLiteral("Максимум, Вт/(м·К)"), QStringLiteral("Maximum, W/(m·K)")},
    };
    // The mean to four decimals, half away from zero, in whole numbers.
    const long long n = static_cast<long long>(values.size());
    const long long meanKey = (2 * keys + n) / (2 * n);
    const QString meanText = Written(static_cast<double>(meanKey) / 10000.0, 4, l);
    const QString expected[] = {QStringLiteral("50"), meanText,
                                Written(sd, 4, l),    Written(sd / mean * 100, 2, l),
                                Written(*low, 4, l),  Written(*high, 4, l)};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const QString line =
            QStringLiteral("^\\s*%1\\s+%2\\s*$")
                .arg(QRegularExpression::escape(figures[i][l]), QRegularExpression::escape(expected[i]));
        EXPECT_TRUE(text.contains(QRegularExpression(line, QRegularExpression::MultilineOption))) << line.toStdString();
    }
    // The header: laboratory, number, sample and its fields, the meter, the operator.
    for (const QString& field : {QStringLiteral("Лаборатория теплофизики"), QStringLiteral("17/24"), sample.Name,
                                 sample.Material, sample.SampleId, sample.Operator, QStringLiteral("ТЛМ-1.1 v2.07"),
                                 l == 1 ? QStringLiteral("2024-02-28") : QStringLiteral("28.02.2024")})
        EXPECT_TRUE(text.contains(field)) << field.toStdString();
    EXPECT_TRUE(text.contains(l == 1 ? QStringLiteral("Tested by") : QStringLiteral("Испытание провёл")));
    for (int page = 0; page < pages.size(); ++page) {
        const QString footer = (l == 1 ? QStringLiteral("page %1 of %2") : QStringLiteral("страница %1 из %2"))
                                   .arg(page + 1)
                                   .arg(pages.size());
        EXPECT_TRUE(pages[page].contains(footer)) << footer.toStdString();
    }
}

TEST_P(ProtocolPdf, EmptySampleAndHostileNamesSaySo)
{
    JournalFilter nothing;
    nothing.Min = 9.0;
    const QString longName = QStringLiteral("Длинное имя ") + QString(64 * 1024, QLatin1Char('x'));
    const QString hostile = QStringLiteral("O'Brien \"x\"; --") + QChar(0) + QStringLiteral("tail");
    for (const QString& name : {longName, hostile}) {
        JournalSample sample;
        sample.Name = sample.SampleId = name;
        sample.Material = QStringLiteral("Газобетон D500");
        sample.Operator = QStringLiteral("Петров П. П.");
        sample.Received = QDate(2024, 2, 28);
        journal_->AddSample(sample, nothing);
    }
    const QStringList pages = Protocol(hostile, QStringLiteral("empty.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(Language() == 1 ? QStringLiteral("The sample has no measurements.")
                                                  : QStringLiteral("В образце нет измерений.")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("O'Brien \"x\"; -- tail"))) << "a NUL is shown as a blank";
    const QStringList long_ = Protocol(longName, QStringLiteral("long.pdf"));
    ASSERT_EQ(long_.size(), 1) << "a long name is cut on its line, not spread over pages";
    EXPECT_TRUE(long_[0].contains(QStringLiteral("Длинное имя xxx")));
}

TEST_P(ProtocolPdf, AFileThatCannotBeWrittenIsSaidAndNothingIsLeft)
{
    const ProtocolContent content{{}, {}, {}, {}, Language()};
    QString error;
    const QString path = folder_.filePath(QStringLiteral("missing/protocol.pdf"));
    EXPECT_FALSE(WriteProtocolPdf(content, path, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Languages, ProtocolPdf, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param == 1 ? "en" : "ru"; });

} // namespace
