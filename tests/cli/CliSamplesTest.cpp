// tlm-cli's samples and laboratory, the real program on a journal of its
// own: a sample's fields given on the line and each impossible one refused
// naming its field with nothing stored, its figures shown equal to a worked
// example computed apart (python3's statistics and mpmath), an exclusion that
// changes them and is listed with its reason, the laboratory and its register
// kept and shown again. Under ru_RU.UTF-8 and C.UTF-8: the text follows the
// desktop's decimal separator, JSON never does.

#include "cli/CliExitCodes.h"
#include "platform/GridData.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/CliProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Eight measurements of 1 March 2024, ten minutes apart, the last far off.
// By python3's statistics and mpmath (Student's t at 40 digits), with the
// meter's error limit of 3 %:
//   x̄ = 0.1515875, s = 0.0030002083261, CV = 1.97919243084 %
//   u_A = s/√8 = 0.00106073382618, u_B = 0.03·x̄/√3 = 0.00262557251792
//   u_c = 0.00283174633343, ν_eff = u_c⁴/(u_A⁴/7) = 355.54 → 355, k = 2.00706908468
//   U = 0.00568351052147: λ = 0.1516 ± 0.0057
//   G = |0.1587 − x̄|/s = 2.37066870928 > G(1 %) = 2.27436512708: an outlier
// The last excluded, seven left: x̄ = 0.150571428571, s = 0.000930437685025,
//   u_c = 0.00263157747368, k = 2.00013533981, U = 0.00526351110456: λ = 0.1506 ± 0.0053
const char* const kValues[] = {"0.1512", "0.1498", "0.1505", "0.1521", "0.1493", "0.1509", "0.1502", "0.1587"};
// The meter's version text is used both to register the meter and as the key that --meter and
// "meter set" refer to.
const QString kMeter = QStringLiteral("TLM-1.1 v2.05 12.12.2016");

// Fixture whose journal is created by the program itself, through an import of eight measurements.
// Every later step goes through the program, and this fixture never opens the journal directly.
class CliSamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        std::vector<QStringList> records;
        // Eight records with ids 100 to 107, one per value in kValues, ten minutes apart from
        // 09:00: i = 7 gives 10:10:00, the outlier 0.1587.
        for (int i = 0; i < 8; ++i)
            records.push_back({QString::number(100 + i), QStringLiteral("Кирпич"), QStringLiteral("0.10 - 2.00"),
                               QLatin1String(kValues[i]), QStringLiteral("01.03.2024"),
                               QTime(9, 0).addSecs(600 * i).toString(QStringLiteral("hh:mm:ss"))});
        const QString project = folder.filePath(QStringLiteral("archive.tl"));
        SaveProject(ArchiveTable(0, records), project);
        // The import creates journal.sqlite in the folder. It makes measurements but no samples,
        // as the later checks that only one sample exists show.
        const CliRun imported = Run({QStringLiteral("journal"), QStringLiteral("import"), project});
        ASSERT_EQ(imported.exitCode, ceOk) << imported.err.toStdString();
    }

    // The language defaults to Russian, so most message checks compare against Russian text. The
    // journal path is fixed by the fixture.
    CliRun Run(const QStringList& arguments, const char* language = "ru") const
    {
        QProcess process;
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(QStringList{QStringLiteral("--lang"), QLatin1String(language), QStringLiteral("--journal"),
                                         folder.filePath(QStringLiteral("journal.sqlite"))} +
                             arguments);
        return FinishCliRun(process);
    }

    // The sample "Стена 1" of every measurement, with every field the form has.
    CliRun AddSample(const QStringList& more = {}) const
    {
        // The options given in more come after the full set here. The refusal cases show that the
        // later occurrence of an option is the one used. The wet mass is written with a comma and
        // the dry mass with a point, and both are read as decimals. The moisture worked later,
        // (250.4 − 240.1)/240.1·100 = 4.28988 %, depends on that.
        return Run(QStringList{QStringLiteral("journal"),
                               QStringLiteral("sample"),
                               QStringLiteral("add"),
                               QStringLiteral("Стена 1"),
                               QStringLiteral("--material"),
                               QStringLiteral("Кирпич"),
                               QStringLiteral("--sample-id"),
                               QStringLiteral("К-17"),
                               QStringLiteral("--operator"),
                               QStringLiteral("Иванов И. И."),
                               QStringLiteral("--received"),
                               QStringLiteral("28.02.2024"),
                               QStringLiteral("--customer"),
                               QStringLiteral("ООО «Дом»"),
                               QStringLiteral("--density"),
                               QStringLiteral("1650"),
                               QStringLiteral("--mass-wet"),
                               QStringLiteral("250,4"),
                               QStringLiteral("--mass-dry"),
                               QStringLiteral("240.1"),
                               QStringLiteral("--ambient-temperature"),
                               QStringLiteral("21.5"),
                               QStringLiteral("--ambient-humidity"),
                               QStringLiteral("45")} +
                   more);
    }

    QJsonObject Shown(const QString& name = QStringLiteral("Стена 1")) const
    {
        // The helper uses EXPECT, not ASSERT, so it can still return. A failed run or bad JSON
        // yields an empty object, and the caller's checks then fail on the missing values.
        const CliRun shown = Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("show"), name,
                                  QStringLiteral("--json")});
        EXPECT_EQ(shown.exitCode, ceOk) << shown.err.toStdString();
        return QJsonDocument::fromJson(shown.out).object();
    }

    QJsonArray Samples() const
    {
        const CliRun listed = Run(
            {QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("list"), QStringLiteral("--json")});
        EXPECT_EQ(listed.exitCode, ceOk) << listed.err.toStdString();
        // Same pattern as Shown. Output that is not a JSON array gives an empty array.
        return QJsonDocument::fromJson(listed.out).array();
    }

    QTemporaryDir folder;
};

double Figure(const QJsonObject& shown, const char* name)
{
    return shown.value(QStringLiteral("figures")).toObject().value(QLatin1String(name)).toDouble();
}

// One bad input each: refused naming its field (in the message), the exit
// status the journal's refusal (8) or the command line's (2), nothing stored.
TEST_F(CliSamples, EveryBadInputIsRefusedNamingItsFieldAndNothingIsStored)
{
    // "Другой" is added first for two reasons. It gives the duplicate sample-id case an owner, and
    // the check that exactly one sample exists shows each refused add stored nothing. Its received
    // date is given year-first while AddSample uses day.month.year, so both forms must be
    // accepted.
    ASSERT_EQ(Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"), QStringLiteral("Другой"),
                   QStringLiteral("--material"), QStringLiteral("Кирпич"), QStringLiteral("--sample-id"),
                   QStringLiteral("К-1"), QStringLiteral("--operator"), QStringLiteral("Петров"),
                   QStringLiteral("--received"), QStringLiteral("2024-02-01")})
                  .exitCode,
              ceOk);
    struct Case {
        QStringList options;
        int exitCode;
        const char* says;
    };
    // Builds a QStringList from UTF-8 literals, which the Cyrillic option values need.
    const auto o = [](std::initializer_list<const char*> words) {
        QStringList list;
        for (const char* word : words)
            list << QString::fromUtf8(word);
        return list;
    };
    // A few cases need explaining. "1,65" is read as 1.65, which fails the range check rather than
    // the number check, so the comma is accepted as a decimal separator. A non-number such as
    // "тяжёлый" is a command-line error (ceUsage). A dry mass above the wet mass, or a moisture
    // given alongside masses, is refused. A blank " " counts as empty. The meter case fails
    // because no meter is registered in this test.
    const Case cases[] = {
        {o({"--density", "0"}), ceJournal, "Плотность: допускается от 5 до 8000 кг/м³"},
        {o({"--density", "9000"}), ceJournal, "Плотность: допускается от 5 до 8000 кг/м³"},
        {o({"--density", "1,65"}), ceJournal, "Плотность: допускается от 5 до 8000 кг/м³"},
        {o({"--density", "тяжёлый"}), ceUsage, "--density \"тяжёлый\": нужно число"},
        {o({"--mass-dry", "260"}), ceJournal, "Масса после сушки больше, чем масса до сушки"},
        {o({"--mass-wet", "0"}), ceJournal, "Масса до сушки: масса должна быть больше нуля"},
        {o({"--mass-wet", ""}), ceJournal, "Масса до сушки: не указана"},
        {o({"--moisture", "4"}), ceJournal, "Влажность: укажите либо её в %"},
        {o({"--received", "2024-03-02"}), ceJournal, "Дата поступления (02.03.2024) позже первого дня испытаний"},
        {o({"--ambient-humidity", "101"}), ceJournal, "Влажность воздуха при испытании: допускается от 0 до 100 %"},
        {o({"--ambient-temperature", "150"}), ceJournal, "Температура воздуха при испытании: допускается от"},
        {o({"--sample-id", " "}), ceJournal, "Шифр образца: не заполнено"},
        {o({"--sample-id", "К-1"}), ceJournal, "Шифр образца «К-1» уже дан образцу «Другой»"},
        {o({"--operator", ""}), ceJournal, "Оператор: не заполнено"},
        {o({"--received", ""}), ceJournal, "Дата поступления: не заполнено"},
        {o({"--meter", "TLM-0"}), ceJournal, "Прибор: прибора \"TLM-0\" нет в реестре"},
    };
    for (const Case& c : cases) {
        // Labels any failure in this pass with the message the case expects.
        SCOPED_TRACE(c.says);
        const CliRun refused = AddSample(c.options);
        EXPECT_EQ(refused.exitCode, c.exitCode);
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(c.says))) << refused.err.toStdString();
        // After every refusal, the list must still hold only the sample added first.
        const QJsonArray samples = Samples();
        ASSERT_EQ(samples.size(), 1);
        EXPECT_EQ(samples.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Другой"));
    }
    // In English too, the field named in it.
    const CliRun english = Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"),
                                QStringLiteral("X"), QStringLiteral("--material"), QStringLiteral("Кирпич")},
                               "en");
    EXPECT_EQ(english.exitCode, ceJournal);
    EXPECT_TRUE(english.err.contains(QStringLiteral("Sample ID: empty"))) << english.err.toStdString();
    EXPECT_TRUE(english.err.contains(QStringLiteral("Operator: empty"))) << english.err.toStdString();
    EXPECT_TRUE(english.err.contains(QStringLiteral("Date received: empty"))) << english.err.toStdString();

    // A change refused leaves the sample as it was.
    ASSERT_EQ(AddSample().exitCode, ceOk);
    const QJsonObject before = Shown();
    const CliRun set = Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("set"),
                            QStringLiteral("Стена 1"), QStringLiteral("--customer"), QStringLiteral("Другой заказчик"),
                            QStringLiteral("--ambient-humidity"), QStringLiteral("-1")});
    EXPECT_EQ(set.exitCode, ceJournal);
    EXPECT_TRUE(set.err.contains(QStringLiteral("Влажность воздуха при испытании"))) << set.err.toStdString();
    EXPECT_EQ(Shown(), before);
}

TEST_F(CliSamples, TheFiguresOfASampleAreTheWorkedExampleInJsonAndInTheDesktopsText)
{
    // The error limit "3,0" with a comma is accepted. The 3 % used in the worked u_B comes from
    // here.
    const CliRun meter =
        Run({QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("add"), kMeter, QStringLiteral("--serial"),
             QStringLiteral("0420"), QStringLiteral("--error-limit"), QStringLiteral("3,0")});
    ASSERT_EQ(meter.exitCode, ceOk) << meter.err.toStdString();
    const CliRun added = AddSample({QStringLiteral("--meter"), kMeter});
    ASSERT_EQ(added.exitCode, ceOk) << added.err.toStdString();
    // Standard error must say exactly that all eight imported measurements joined the sample.
    EXPECT_EQ(added.err, QStringLiteral("Образец \"Стена 1\": измерений 8\n"));

    const QJsonObject shown = Shown();
    EXPECT_EQ(shown.value(QStringLiteral("sample_id")).toString(), QStringLiteral("К-17"));
    // Dates come out year-first in JSON whatever form they were given in.
    EXPECT_EQ(shown.value(QStringLiteral("received")).toString(), QStringLiteral("2024-02-28"));
    // The first test day comes from the measurements' own date, not from an option.
    EXPECT_EQ(shown.value(QStringLiteral("first_test_day")).toString(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(shown.value(QStringLiteral("density")).toDouble(), 1650);
    // (250.4 − 240.1) / 240.1 · 100 = 4.28988 %.
    EXPECT_NEAR(shown.value(QStringLiteral("moisture")).toDouble(), 4.289879217, 1e-8);
    EXPECT_TRUE(shown.value(QStringLiteral("moisture_from_masses")).toBool());
    EXPECT_EQ(Figure(shown, "n"), 8);
    // Each tolerance is well below the last digit worked in the header, so only a different
    // formula fails. For example, u_B = 0.03·0.1515875/√3 = 0.00262557.
    EXPECT_NEAR(Figure(shown, "mean"), 0.1515875, 1e-12);
    EXPECT_NEAR(Figure(shown, "s"), 0.0030002083261, 1e-12);
    EXPECT_NEAR(Figure(shown, "cv_percent"), 1.97919243084, 1e-9);
    EXPECT_EQ(Figure(shown, "min"), 0.1493);
    EXPECT_EQ(Figure(shown, "max"), 0.1587);
    EXPECT_NEAR(Figure(shown, "u_a"), 0.00106073382618, 1e-13);
    EXPECT_NEAR(Figure(shown, "u_b"), 0.00262557251792, 1e-13);
    EXPECT_NEAR(Figure(shown, "u_c"), 0.00283174633343, 1e-13);
    // JSON holds the unrounded ν_eff. The header rounds it down to 355 when it works out k.
    EXPECT_NEAR(Figure(shown, "nu_eff"), 355.54105237, 1e-6);
    EXPECT_NEAR(Figure(shown, "k"), 2.00706908468, 1e-10);
    EXPECT_NEAR(Figure(shown, "U"), 0.00568351052147, 1e-12);
    const QJsonObject statement = shown.value(QStringLiteral("statement")).toObject();
    // U = 0.0056835 is rounded to two significant digits, 0.0057, and the value to the same
    // decimal place: 0.1515875 becomes 0.1516.
    EXPECT_EQ(statement.value(QStringLiteral("value")).toDouble(), 0.1516);
    EXPECT_EQ(statement.value(QStringLiteral("U")).toDouble(), 0.0057);
    // The JSON text keeps a decimal point under any locale, and shows k to two places: 2.00707
    // becomes 2.01.
    EXPECT_EQ(statement.value(QStringLiteral("text")).toString(),
              QStringLiteral("λ = 0.1516 ± 0.0057 Вт/(м·К) (k = 2.01, P = 95 %)"));
    const QJsonObject grubbs = shown.value(QStringLiteral("grubbs")).toObject();
    // G = 2.3707 is above critical_1 = 2.2744, so the result is "outlier" and not only suspicious
    // at 5 %.
    EXPECT_EQ(grubbs.value(QStringLiteral("result")).toString(), QStringLiteral("outlier"));
    EXPECT_NEAR(grubbs.value(QStringLiteral("G")).toDouble(), 2.37066870928, 1e-9);
    EXPECT_NEAR(grubbs.value(QStringLiteral("critical_5")).toDouble(), 2.1266450872, 1e-9);
    EXPECT_NEAR(grubbs.value(QStringLiteral("critical_1")).toDouble(), 2.27436512708, 1e-9);
    const QJsonArray members = shown.value(QStringLiteral("measurements")).toArray();
    ASSERT_EQ(members.size(), 8);
    EXPECT_EQ(members.at(7).toObject().value(QStringLiteral("grubbs")).toString(), QStringLiteral("outlier"));
    // The Grubbs entry names the eighth measurement, the 0.1587 reading.
    EXPECT_EQ(grubbs.value(QStringLiteral("id")).toInteger(), members.at(7).toObject().value("id").toInteger());

    // The text in the desktop's own decimal separator.
    const QString point = QLocale::system().decimalPoint();
    // A decimal point between digits only: "И. И." stays.
    const auto d = [&](const char* text) {
        return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("(\\d)\\.(\\d)")),
                                               QStringLiteral("\\1") + point + QStringLiteral("\\2"));
    };
    const CliRun text =
        Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("show"), QStringLiteral("Стена 1")});
    ASSERT_EQ(text.exitCode, ceOk) << text.err.toStdString();
    const QString out = QString::fromUtf8(text.out);
    // Each expected line must be followed by a newline, so it has to end the line. For example,
    // "n\t8" would not match a line reading "n\t80".
    for (const QString& line :
         {QStringLiteral("n\t8"), d("Среднее x̄, Вт/(м·К)\t0.1516"), d("Стандартное отклонение s, Вт/(м·К)\t0.00300"),
          d("Коэффициент вариации, %\t1.98"), d("u_A (тип A: s/√n), Вт/(м·К)\t0.00106"),
          d("u_B (тип B: предел погрешности прибора), Вт/(м·К)\t0.00263"), d("u_c (суммарная), Вт/(м·К)\t0.00283"),
          d("ν_eff\t355.5"), d("k (P = 95 %)\t2.01"), d("U = k·u_c, Вт/(м·К)\t0.00568"),
          d("λ = 0.1516 ± 0.0057 Вт/(м·К) (k = 2.01, P = 95 %)"),
          d("Критерий Граббса: G = 2.371; G(5 %) = 2.127, G(1 %) = 2.274: выброс (G > G(1 %))"),
          QStringLiteral("Прибор\t%1, зав. № 0420, предел погрешности ±3 %").arg(kMeter)})
        EXPECT_TRUE(out.contains(line + QLatin1Char('\n'))) << line.toStdString() << "\n" << out.toStdString();
    const QStringList listed =
        QString::fromUtf8(Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("list")}).out)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header line and the single sample of this test.
    ASSERT_EQ(listed.size(), 2);
    // The received date is year-first in the list too. Only digit-point-digit runs take the
    // locale's separator.
    EXPECT_EQ(listed[1], d("Стена 1\tКирпич\tК-17\tИванов И. И.\t2024-02-28\t8\t0.1516\t0.00300\t1.98\t0.1493\t0.1587\t"
                           "0.00283\t2.01\t0.00568\tλ = 0.1516 ± 0.0057 Вт/(м·К) (k = 2.01, P = 95 %)"));
}

TEST_F(CliSamples, AnExclusionChangesTheFiguresIsListedWithItsReasonAndAnInclusionUndoesIt)
{
    // Here the error limit is the integer "3", giving the same u_B as "3,0".
    ASSERT_EQ(Run({QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("add"), kMeter,
                   QStringLiteral("--error-limit"), QStringLiteral("3")})
                  .exitCode,
              ceOk);
    ASSERT_EQ(AddSample({QStringLiteral("--meter"), kMeter}).exitCode, ceOk);
    // The id of the eighth measurement, the outlier, read from the sample's JSON.
    const QString last = QString::number(
        Shown().value(QStringLiteral("measurements")).toArray().at(7).toObject().value("id").toInteger());
    const QStringList exclude{QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("exclude"),
                              QStringLiteral("Стена 1"), QStringLiteral("--ids"),  last};
    // Excluding without a reason is a command-line error, and the figures still count all 8
    // measurements.
    const CliRun noReason = Run(exclude);
    EXPECT_EQ(noReason.exitCode, ceUsage);
    EXPECT_TRUE(noReason.err.contains(QStringLiteral("--reason"))) << noReason.err.toStdString();
    EXPECT_EQ(Figure(Shown(), "n"), 8);

    const CliRun excluded = Run(exclude + QStringList{QStringLiteral("--reason"), QStringLiteral("трещина в образце")});
    ASSERT_EQ(excluded.exitCode, ceOk) << excluded.err.toStdString();
    EXPECT_EQ(excluded.err, QStringLiteral("Образец \"Стена 1\": исключено из расчёта измерений 1\n"));
    QJsonObject shown = Shown();
    // The seven-measurement figures are the second worked set in the header.
    EXPECT_EQ(Figure(shown, "n"), 7);
    EXPECT_NEAR(Figure(shown, "mean"), 0.150571428571, 1e-11);
    EXPECT_NEAR(Figure(shown, "s"), 0.000930437685025, 1e-12);
    EXPECT_NEAR(Figure(shown, "u_c"), 0.00263157747368, 1e-13);
    EXPECT_NEAR(Figure(shown, "k"), 2.00013533981, 1e-10);
    EXPECT_NEAR(Figure(shown, "U"), 0.00526351110456, 1e-12);
    // k = 2.000135 is printed with two places as "2.00".
    EXPECT_EQ(shown.value(QStringLiteral("statement")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("λ = 0.1506 ± 0.0053 Вт/(м·К) (k = 2.00, P = 95 %)"));
    const QJsonArray members = shown.value(QStringLiteral("measurements")).toArray();
    ASSERT_EQ(members.size(), 8) << "an excluded measurement stays a member";
    EXPECT_EQ(members.at(7).toObject().value(QStringLiteral("excluded")).toObject().value("reason").toString(),
              QStringLiteral("трещина в образце"));
    // Measurements still in the figures carry a null "excluded" value.
    EXPECT_TRUE(members.at(0).toObject().value(QStringLiteral("excluded")).isNull());
    const QString text = QString::fromUtf8(
        Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("show"), QStringLiteral("Стена 1")})
            .out);
    EXPECT_TRUE(text.contains(QStringLiteral("Исключено из расчёта: трещина в образце ("))) << text.toStdString();

    // Including the measurement again, run in English, must bring back exactly the
    // eight-measurement U.
    const CliRun included =
        Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("include"), QStringLiteral("Стена 1"),
             QStringLiteral("--ids"), last, QStringLiteral("--reason"), QStringLiteral("трещина не сквозная")},
            "en");
    ASSERT_EQ(included.exitCode, ceOk) << included.err.toStdString();
    EXPECT_EQ(included.err, QStringLiteral("Sample \"Стена 1\": 1 measurement back in its figures\n"));
    shown = Shown();
    EXPECT_EQ(Figure(shown, "n"), 8);
    EXPECT_NEAR(Figure(shown, "U"), 0.00568351052147, 1e-12);

    // An id the journal does not have: refused at once, nothing changed.
    const CliRun stranger =
        Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("exclude"), QStringLiteral("Стена 1"),
             QStringLiteral("--ids"), QStringLiteral("999"), QStringLiteral("--reason"), QStringLiteral("x")});
    // An unknown id is a command-line error (ceUsage), not a journal refusal, and nothing changes.
    EXPECT_EQ(stranger.exitCode, ceUsage);
    EXPECT_EQ(Figure(Shown(), "n"), 8);
}

TEST_F(CliSamples, ASampleChangedOnTheLineKeepsWhatWasNotGiven)
{
    ASSERT_EQ(AddSample().exitCode, ceOk);
    const QStringList set{QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("set"),
                          QStringLiteral("Стена 1")};
    // A moisture given in % takes the place of the masses.
    const CliRun changed =
        Run(set + QStringList{QStringLiteral("--moisture"), QStringLiteral("5,5"), QStringLiteral("--method"),
                              QStringLiteral("ГОСТ 7076-99"), QStringLiteral("--new-name"), QStringLiteral("Стена 2")});
    ASSERT_EQ(changed.exitCode, ceOk) << changed.err.toStdString();
    const QJsonObject shown = Shown(QStringLiteral("Стена 2"));
    EXPECT_EQ(shown.value(QStringLiteral("moisture")).toDouble(), 5.5);
    EXPECT_FALSE(shown.value(QStringLiteral("moisture_from_masses")).toBool());
    EXPECT_TRUE(shown.value(QStringLiteral("mass_wet")).isNull());
    EXPECT_EQ(shown.value(QStringLiteral("method")).toString(), QStringLiteral("ГОСТ 7076-99"));
    EXPECT_EQ(shown.value(QStringLiteral("density")).toDouble(), 1650);
    EXPECT_EQ(shown.value(QStringLiteral("customer")).toString(), QStringLiteral("ООО «Дом»"));
    const CliRun again = Run({QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("set"),
                              QStringLiteral("Стена 2"), QStringLiteral("--density"), QStringLiteral("1650")});
    EXPECT_EQ(again.exitCode, ceOk);
    // Setting a value the sample already has succeeds with exit code ceOk and says nothing
    // changed.
    EXPECT_EQ(again.err, QStringLiteral("Образец \"Стена 2\": ничего не изменилось\n"));
    // The sample is now found only by its new name, so a change under the old name is a journal
    // refusal.
    EXPECT_EQ(Run(set + QStringList{QStringLiteral("--density"), QStringLiteral("1700")}).exitCode, ceJournal)
        << "the old name is gone";
}

// A new sample takes the laboratory's method unless one is given.
TEST_F(CliSamples, TheLaboratoryAndItsRegisterAreKeptAndShownAgain)
{
    // Sets every laboratory field at once, including the method that new samples take and the
    // check interval of 60 days.
    const CliRun set = Run(
        {QStringLiteral("lab"), QStringLiteral("set"), QStringLiteral("--name"), QStringLiteral("ИЛ «Теплотест»"),
         QStringLiteral("--address"), QStringLiteral("Москва, ул. Строителей, 1"), QStringLiteral("--accreditation"),
         QStringLiteral("RA.RU.21АБ01"), QStringLiteral("--checked-by"), QStringLiteral("Петров П. П."),
         QStringLiteral("--head"), QStringLiteral("Сидоров С. С."), QStringLiteral("--method"),
         QStringLiteral("ГОСТ 7076-99"), QStringLiteral("--check-interval"), QStringLiteral("60")});
    ASSERT_EQ(set.exitCode, ceOk) << set.err.toStdString();
    // The valid-until date is given as day.month.year and must come back year-first in JSON.
    const CliRun meter = Run({QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("add"), kMeter,
                              QStringLiteral("--serial"), QStringLiteral("0420"), QStringLiteral("--certificate"),
                              QStringLiteral("С-ГШФ/01-02-2024/3"), QStringLiteral("--valid-until"),
                              QStringLiteral("31.01.2025"), QStringLiteral("--error-limit"), QStringLiteral("3")});
    ASSERT_EQ(meter.exitCode, ceOk) << meter.err.toStdString();

    const CliRun shown = Run({QStringLiteral("lab"), QStringLiteral("show"), QStringLiteral("--json")});
    ASSERT_EQ(shown.exitCode, ceOk) << shown.err.toStdString();
    const QJsonObject lab = QJsonDocument::fromJson(shown.out).object();
    EXPECT_EQ(lab.value(QStringLiteral("name")).toString(), QStringLiteral("ИЛ «Теплотест»"));
    EXPECT_EQ(lab.value(QStringLiteral("address")).toString(), QStringLiteral("Москва, ул. Строителей, 1"));
    EXPECT_EQ(lab.value(QStringLiteral("accreditation")).toString(), QStringLiteral("RA.RU.21АБ01"));
    EXPECT_EQ(lab.value(QStringLiteral("checked_by")).toString(), QStringLiteral("Петров П. П."));
    EXPECT_EQ(lab.value(QStringLiteral("head")).toString(), QStringLiteral("Сидоров С. С."));
    EXPECT_EQ(lab.value(QStringLiteral("default_method")).toString(), QStringLiteral("ГОСТ 7076-99"));
    EXPECT_EQ(lab.value(QStringLiteral("check_interval_days")).toInt(), 60);
    const QJsonArray meters = lab.value(QStringLiteral("meters")).toArray();
    ASSERT_EQ(meters.size(), 1);
    const QJsonObject m = meters.at(0).toObject();
    EXPECT_EQ(m.value(QStringLiteral("version_text")).toString(), kMeter);
    EXPECT_EQ(m.value(QStringLiteral("serial")).toString(), QStringLiteral("0420"));
    EXPECT_EQ(m.value(QStringLiteral("certificate")).toString(), QStringLiteral("С-ГШФ/01-02-2024/3"));
    EXPECT_EQ(m.value(QStringLiteral("valid_until")).toString(), QStringLiteral("2025-01-31"));
    EXPECT_EQ(m.value(QStringLiteral("error_limit_percent")).toDouble(), 3);

    // Only what is given changes; the register refuses what it must.
    ASSERT_EQ(
        Run({QStringLiteral("lab"), QStringLiteral("set"), QStringLiteral("--head"), QStringLiteral("Орлов О. О.")})
            .exitCode,
        ceOk);
    // A comma decimal, "2,5", is accepted for the meter's error limit.
    ASSERT_EQ(Run({QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("set"), kMeter,
                   QStringLiteral("--error-limit"), QStringLiteral("2,5")})
                  .exitCode,
              ceOk);
    struct Refusal {
        QStringList words;
        int exitCode;
    };
    // The refusals cover five kinds of input. Registering the same meter again and changing an
    // unregistered one are journal refusals. An error limit of 100 and an interval of 0 fail the
    // range checks. A non-number interval is a command-line error, and so is --serial, which "lab
    // set" does not take.
    const Refusal refusals[] = {
        {{QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("add"), kMeter}, ceJournal},
        {{QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("set"), QStringLiteral("TLM-0")}, ceJournal},
        {{QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("set"), kMeter,
          QStringLiteral("--error-limit"), QStringLiteral("100")},
         ceJournal},
        {{QStringLiteral("lab"), QStringLiteral("set"), QStringLiteral("--check-interval"), QStringLiteral("0")},
         ceJournal},
        {{QStringLiteral("lab"), QStringLiteral("set"), QStringLiteral("--check-interval"), QStringLiteral("a")},
         ceUsage},
        {{QStringLiteral("lab"), QStringLiteral("set"), QStringLiteral("--serial"), QStringLiteral("1")}, ceUsage},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(Run(r.words).exitCode, r.exitCode) << r.words.join(QLatin1Char(' ')).toStdString();
    // Read again after the refusals: they must have left the earlier changes and the untouched
    // fields as they were.
    const QJsonObject after =
        QJsonDocument::fromJson(Run({QStringLiteral("lab"), QStringLiteral("show"), QStringLiteral("--json")}).out)
            .object();
    EXPECT_EQ(after.value(QStringLiteral("head")).toString(), QStringLiteral("Орлов О. О."));
    EXPECT_EQ(after.value(QStringLiteral("name")).toString(), QStringLiteral("ИЛ «Теплотест»"));
    EXPECT_EQ(after.value(QStringLiteral("check_interval_days")).toInt(), 60);
    const QJsonObject changed = after.value(QStringLiteral("meters")).toArray().at(0).toObject();
    EXPECT_EQ(changed.value(QStringLiteral("error_limit_percent")).toDouble(), 2.5);
    EXPECT_EQ(changed.value(QStringLiteral("serial")).toString(), QStringLiteral("0420"));

    // The text: the desktop's decimal separator in the register.
    const QString text =
        QString::fromUtf8(Run({QStringLiteral("lab"), QStringLiteral("meter"), QStringLiteral("list")}).out);
    // The meter list prints the error limit with the locale's separator, "2,5" or "2.5".
    EXPECT_TRUE(text.contains(QStringLiteral("%1\t0420\tС-ГШФ/01-02-2024/3\t2025-01-31\t2%2%3\n")
                                  .arg(kMeter, QLocale::system().decimalPoint(), QStringLiteral("5"))))
        << text.toStdString();

    // No --method is given, so the new sample takes the laboratory's default method.
    ASSERT_EQ(AddSample().exitCode, ceOk);
    EXPECT_EQ(Shown().value(QStringLiteral("method")).toString(), QStringLiteral("ГОСТ 7076-99"));
}

} // namespace
