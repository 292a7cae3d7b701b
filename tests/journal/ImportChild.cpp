// A second program changing a journal, for the tests that kill a change or
// run two at once:
//   JOURNAL FIRST COUNT            imports the sample archive numbered FIRST..
//                                  FIRST+COUNT-1 and prints "ADDED KNOWN";
//   JOURNAL withdraw FIRST COUNT   withdraws the measurements numbered FIRST..
//                                  FIRST+COUNT-1 and puts them back, again and
//                                  again until killed, a line after each;
//   QUEUE send                     sends the additions waiting in the queue
//                                  file QUEUE to their journals.

#include "journal/Journal.h"
#include "journal/JournalQueue.h"
#include "tests/journal/JournalSamples.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[2] == QLatin1String("send")) {
        try {
            const SendOutcome sent = SendWaiting(std::nullopt, arguments[1]);
            std::printf("%d %lld\n", sent.Additions, sent.Waiting);
            return sent.Problems.isEmpty() ? 0 : 3;
        } catch (const JournalError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 3;
        }
    }
    if (arguments.size() != 4 && arguments.size() != 5)
        return 2;
    try {
        JournalLocation location;
        QString error;
        if (!ParseJournalLocation(arguments[1], location, error))
            return 2;
        Journal journal(location);
        if (arguments.size() == 5 && arguments[2] == QLatin1String("withdraw")) {
            std::vector<qint64> ids;
            for (qint64 id = arguments[3].toLongLong(); id < arguments[3].toLongLong() + arguments[4].toInt(); ++id)
                ids.push_back(id);
            // Each change said once it is committed, so the parent knows how long one takes here.
            for (int round = 1;; ++round) {
                journal.Withdraw(ids, QStringLiteral("round %1").arg(round));
                std::printf("withdrawn\n");
                std::fflush(stdout);
                journal.PutBack(ids, QStringLiteral("round %1 undone").arg(round));
                std::printf("put back\n");
                std::fflush(stdout);
            }
        }
        const ImportCount count = journal.Import(SampleArchive(arguments[2].toLongLong(), arguments[3].toInt()),
                                                 {{}, {}, QStringLiteral("child")});
        std::printf("%d %d\n", count.Added, count.Known);
        return 0;
    } catch (const JournalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
