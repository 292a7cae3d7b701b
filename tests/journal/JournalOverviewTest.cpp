// What the journal window's filters offer and take: the journal's materials
// in both languages, its first and last moments, and a material typed in
// part, in either case, with `%` and `_` as themselves.

#include "journal/JournalOverview.h"
#include "journal/Journal.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// journal_ comes from JournalBackendTest, and TLM_ON_BOTH_BACKENDS instantiates each TEST_P here
// once per backend.
class JournalOverviewTest : public JournalBackendTest {};

TEST_P(JournalOverviewTest, MaterialsAndSpanOfTheJournal)
{
    // Checked before any import, so an empty journal must give no materials and an invalid First.
    EXPECT_TRUE(MaterialsOf(*journal_).empty());
    EXPECT_FALSE(SpanOf(*journal_).First.isValid()) << "an empty journal has no first moment";
    const QDateTime first(QDate(2017, 3, 5), QTime(9, 7, 3));
    const QDateTime last(QDate(2019, 11, 30), QTime(23, 59, 59));
    // The later measurement is imported first, so the span cannot come from insertion order.
    journal_->Import({SampleMeasurement(2, last, 0.2, QStringLiteral("Кирпич"), QStringLiteral("Brick")),
                      SampleMeasurement(1, first, 0.1, QStringLiteral("Газобетон D500"), QString())},
                     {});
    // Collected into a set because the order of MaterialsOf is not checked. The D500 material has
    // no English name and must come back with an empty En.
    std::set<std::pair<QString, QString>> names;
    for (const JournalMaterial& m : MaterialsOf(*journal_))
        names.insert({m.Ru, m.En});
    EXPECT_EQ(names, (std::set<std::pair<QString, QString>>{{QStringLiteral("Газобетон D500"), QString()},
                                                            {QStringLiteral("Кирпич"), QStringLiteral("Brick")}}));
    const JournalSpan span = SpanOf(*journal_);
    // QDateTime equality compares instants, so date and time are compared apart and only the
    // wall-clock fields must match.
    EXPECT_EQ(span.First.date(), first.date());
    EXPECT_EQ(span.First.time(), first.time());
    EXPECT_EQ(span.Last.date(), last.date());
    EXPECT_EQ(span.Last.time(), last.time());
}

TEST_P(JournalOverviewTest, AMaterialInPartInEitherCaseAndLanguage)
{
    const QDateTime start(QDate(2024, 2, 2), QTime(2, 2, 2));
    // The last two pairs differ only where `%` and `_` stand. Read as LIKE wildcards, "_" or "%"
    // would match all five materials, but taken as themselves they match only "100% шерсть_".
    const QString names[][2] = {{QStringLiteral("Газобетон D500"), QStringLiteral("Aerated concrete D500")},
                                {QStringLiteral("Газобетон D600"), QStringLiteral("Aerated concrete D600")},
                                {QStringLiteral("Кирпич"), QStringLiteral("Brick")},
                                {QStringLiteral("100% шерсть_"), QStringLiteral("100% wool_")},
                                {QStringLiteral("100x шерсть"), QStringLiteral("100x wool")}};
    Measurements taken;
    int number = 0;
    for (const auto& pair : names) {
        ++number;
        taken.push_back(SampleMeasurement(number, start.addSecs(number), 0.1, pair[0], pair[1]));
    }
    journal_->Import(taken, {});
    struct Case {
        QString typed;
        size_t found;
    };
    // Matching folds case in Cyrillic too ("газо", "ГАЗОБЕТОН d5") and looks in either language,
    // so "CONCRETE" finds both aerated concretes.
    const Case cases[] = {
        {QStringLiteral("Газо"), 2},     {QStringLiteral("газо"), 2}, {QStringLiteral("ГАЗОБЕТОН d5"), 1},
        {QStringLiteral("CONCRETE"), 2}, {QStringLiteral("ick"), 1},  {QStringLiteral("0%"), 1},
        {QStringLiteral("l_"), 1},       {QStringLiteral("_"), 1},    {QStringLiteral("%"), 1},
        {QStringLiteral("пена"), 0},
    };
    for (const Case& c : cases) {
        JournalFilter filter;
        filter.Material = c.typed;
        filter.MaterialPart = true;
        EXPECT_EQ(journal_->List(filter).size(), c.found) << c.typed.toStdString();
        // List and Count must agree for every filter.
        EXPECT_EQ(journal_->Count(filter), static_cast<long long>(c.found)) << c.typed.toStdString();
    }
    // Without MaterialPart the filter wants the whole name, so the prefix "Газо" finds nothing.
    JournalFilter whole;
    whole.Material = QStringLiteral("Газо");
    EXPECT_TRUE(journal_->List(whole).empty()) << "without MaterialPart the name is whole";
}

TLM_ON_BOTH_BACKENDS(JournalOverviewTest);

} // namespace
