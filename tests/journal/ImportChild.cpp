// A second program importing into a journal, for the tests that kill an
// import or run two at once: imports the sample archive numbered FIRST..
// FIRST+COUNT-1 into JOURNAL and prints "ADDED KNOWN".

#include "journal/Journal.h"
#include "tests/journal/JournalSamples.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    try {
        JournalLocation location;
        QString error;
        if (!ParseJournalLocation(arguments[1], location, error))
            return 2;
        Journal journal(location);
        const ImportCount count = journal.Import(SampleArchive(arguments[2].toLongLong(), arguments[3].toInt()),
                                                 {{}, {}, QStringLiteral("child")});
        std::printf("%d %d\n", count.Added, count.Known);
        return 0;
    } catch (const JournalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
