// Opening the journal: the place checked, the driver's connection made, a
// newer schema or another program's file refused, an older schema brought
// forward; and a server's connection opened again where it went away.

#include "journal/Journal.h"

#include "journal/JournalConnection.h"
#include "journal/JournalDisk.h"
#include "journal/JournalSchema.h"
#include "journal/JournalTexts.h"

#include <QSqlDatabase>

Journal::Journal(const JournalLocation& location)
    : location_(location), connection_(std::make_unique<JournalConnection>(location))
{
    JournalConnection& c = *connection_;
    const JournalDialect& d = c.Dialect;
    // CheckPlace decides whether the connection is read-only before the driver is set up, so
    // Configure and the later steps follow that choice.
    c.ReadOnly = d.CheckPlace(location);
    if (!QSqlDatabase::isDriverAvailable(d.Driver()))
        throw JournalError(Tr(JournalTexts::NoDriver).arg(location.Describe(), d.Driver()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(d.Driver(), c.Name);
        d.Configure(db, location, c.ReadOnly);
        if (!db.open())
            throw JournalError(Tr(d.CannotOpen()).arg(location.Describe(), CauseOnDisk(location, c.OpenFailure())));
    }
    // Used both before and inside the migration transaction, since the schema version can change
    // between the two reads.
    const auto refuseNewer = [&](int version) {
        if (version > kJournalSchemaVersion)
            d.Refuse(Tr(JournalTexts::NewerSchema).arg(location.Describe()).arg(version).arg(kJournalSchemaVersion));
    };
    try {
        for (const QString& setting : d.SessionSettings())
            c.Exec(setting);
        int version = SchemaVersion(c);
        refuseNewer(version);
        // A database with no schema version but with other tables belongs to something else, and
        // is refused rather than migrated over.
        if (version == 0 && HoldsForeignTables(c))
            d.Refuse(Tr(JournalTexts::NotSqlite).arg(location.Describe()));
        // A read-only connection cannot bring an older schema forward, so only the current version
        // can be read.
        if (c.ReadOnly) {
            if (version < kJournalSchemaVersion)
                throw JournalFileUnusable(Tr(JournalTexts::ReadOnly).arg(location.Describe()));
            return;
        }
        for (const QString& setting : d.WriterSettings())
            c.Exec(setting);
        // An up-to-date journal opens without a transaction.
        if (version == kJournalSchemaVersion)
            return;
        c.Begin();
        try {
            version = SchemaVersion(c); // another program may have been first
            refuseNewer(version);
            if (version < kJournalSchemaVersion)
                MigrateSchema(c, version);
            c.Commit();
        } catch (...) {
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        d.OpenFailed(failure, location);
    }
}

Journal::~Journal() = default;

JournalConnection& Journal::Open() const
{
    // When the connection has closed, a new Journal is built for the same place, repeating every
    // check and migration. Its connection is taken over, and the temporary Journal is then
    // destroyed.
    if (!connection_->Database().isOpen()) {
        Journal fresh(location_);
        connection_ = std::move(fresh.connection_);
    }
    return *connection_;
}

JournalConnection& ConnectionOf(const Journal& journal)
{
    return journal.Open();
}

bool Journal::ReadOnly() const
{
    return connection_->ReadOnly;
}

std::unique_ptr<Journal> OpenChosenJournal(const QString& commandLine, const QString& settings)
{
    JournalLocation location;
    QString error;
    // A parse failure becomes a JournalError carrying the parser's message.
    if (!ParseJournalLocation(ChosenJournalText(commandLine, settings), location, error))
        throw JournalError(error);
    return std::make_unique<Journal>(location);
}
