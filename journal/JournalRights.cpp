// Rights in a laboratory's journal on PostgreSQL: what the connected role
// may do, as the server says, and the three group roles given to people.

#include "journal/JournalRights.h"

#include "journal/HistoryLog.h"
#include "journal/Journal.h"
#include "journal/JournalConnection.h"
#include "journal/JournalTexts.h"
#include "texts/Language.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QStringList>

namespace {

namespace Texts {
// %1 is the journal's location as Describe gives it. GrantJournalRole throws this for any journal
// that is not on PostgreSQL.
const TextPair NoRolesInAFile = {
    QStringLiteral("Журнал %1 — файл SQLite: в нём нет ролей, права даёт доступ к самому файлу."),
    QStringLiteral("The journal %1 is an SQLite file: it has no roles; rights are those of the file itself.")};
// %2 the role.
const TextPair NoSuchRole = {
    QStringLiteral("На сервере журнала %1 нет роли «%2»: сначала создайте её (CREATE ROLE)."),
    QStringLiteral("The journal's server %1 has no role '%2': create it first (CREATE ROLE).")};
// PermissionOf gives this instead of MayNot whenever a right is false and the journal is open
// read-only, so the message does not point to a group role.
const TextPair ReadOnly = {QStringLiteral("Журнал открыт только для чтения"),
                           QStringLiteral("The journal is open read-only")};
// %1 the role, %2 what it may not do, %3 the group role that may.
const TextPair MayNot = {QStringLiteral("Роли %1 не разрешено %2: это право роли %3."),
                         QStringLiteral("The role %1 may not %2: that is a right of %3.")};
// The group role names used as MayNot's %3, each with what it is in the interface language.
const TextPair Technician = {QStringLiteral("tlm_technician (лаборант)"),
                             QStringLiteral("tlm_technician (technician)")};
const TextPair Head = {QStringLiteral("tlm_head (руководитель лаборатории)"),
                       QStringLiteral("tlm_head (head of laboratory)")};
} // namespace Texts

// Each action: its right, what it is, and the group role that first has it.
struct ActionRight {
    JournalAction action;
    // A pointer to the JournalRights member that allows the action, read as rights.*right.
    bool JournalRights::*right;
    TextPair what;
    // Points at Texts::Technician or Texts::Head: the lowest group role in the reader, technician,
    // head chain that holds the right.
    const TextPair* group;
};

// PermissionOf searches this list in order. An action that is not listed here gets the default
// JournalPermission: not allowed, with an empty reason.
const ActionRight kActions[] = {
    {JournalAction::Import,
     &JournalRights::Import,
     {QStringLiteral("добавлять измерения в журнал"), QStringLiteral("add measurements to the journal")},
     &Texts::Technician},
    {JournalAction::Notes,
     &JournalRights::Notes,
     {QStringLiteral("менять примечания"), QStringLiteral("change notes")},
     &Texts::Technician},
    {JournalAction::Withdraw,
     &JournalRights::Withdraw,
     {QStringLiteral("изымать и возвращать измерения"), QStringLiteral("withdraw or put back measurements")},
     &Texts::Technician},
    {JournalAction::Samples,
     &JournalRights::Samples,
     {QStringLiteral("делать и менять образцы и проверки"), QStringLiteral("make or change samples and checks")},
     &Texts::Technician},
    {JournalAction::Exclusions,
     &JournalRights::Exclusions,
     {QStringLiteral("исключать измерения из расчёта образца и возвращать в расчёт"),
      QStringLiteral("exclude measurements from a sample's figures or include them again")},
     &Texts::Technician},
    {JournalAction::IssueReport,
     &JournalRights::Reports,
     {QStringLiteral("выпускать протоколы и их редакции"), QStringLiteral("issue or revise reports")},
     &Texts::Head},
    {JournalAction::Laboratory,
     &JournalRights::Laboratory,
     {QStringLiteral("менять сведения лаборатории, реестр приборов и эталоны"),
      QStringLiteral("change the laboratory's details, its register of meters or reference materials")},
     &Texts::Head},
};

// Listed in the order of JournalRole's values, because GroupRoleName indexes this array by the
// enum. GrantJournalRole also creates and walks the roles in this order.
const QString kRoles[] = {QStringLiteral("tlm_reader"), QStringLiteral("tlm_technician"), QStringLiteral("tlm_head")};

// Each right and the privileges it takes, every one of them needed.
struct Right {
    bool JournalRights::*right;
    QStringList privileges; // "table:PRIVILEGE"
};

// A right is true only when the role holds every privilege in its list. Each list includes
// history:INSERT, so a role that cannot append to history holds none of these rights.
const Right kRights[] = {
    {&JournalRights::Import,
     {"imports:INSERT", "materials:INSERT", "materials:UPDATE", "measurements:INSERT", "history:INSERT"}},
    {&JournalRights::Notes, {"measurement_notes:INSERT", "measurement_notes:DELETE", "history:INSERT"}},
    {&JournalRights::Withdraw, {"withdrawals:INSERT", "withdrawals:DELETE", "history:INSERT"}},
    {&JournalRights::Samples, {"samples:INSERT", "samples:UPDATE", "sample_members:INSERT", "history:INSERT"}},
    {&JournalRights::Exclusions, {"sample_exclusions:INSERT", "sample_exclusions:DELETE", "history:INSERT"}},
    {&JournalRights::Reports, {"reports:INSERT", "report_numbers:INSERT", "report_numbers:UPDATE", "history:INSERT"}},
    {&JournalRights::Laboratory,
     {"laboratory:UPDATE", "meters:INSERT", "meters:UPDATE", "reference_materials:INSERT", "reference_materials:UPDATE",
      "history:INSERT"}},
};

// The group roles' privileges on the journal's tables; each role has those
// of the one before it too.
const QStringList kReaderGrants = {
    QStringLiteral("GRANT SELECT ON journal_schema, materials, imports, measurements, measurement_notes, samples, "
                   "sample_members, laboratory, meters, reference_materials, sample_exclusions, withdrawals, "
                   "report_numbers, reports, history, journal_measurements TO tlm_reader"),
};
// Run after kReaderGrants. tlm_technician reads through its membership in tlm_reader, so only
// write privileges are granted here.
const QStringList kTechnicianGrants = {
    QStringLiteral("GRANT INSERT ON imports, materials, measurements, measurement_notes, samples, sample_members, "
                   "sample_exclusions, withdrawals, history TO tlm_technician"),
    // An import joins material entries: the measurements' entry moves, the
    // emptied entry goes.
    QStringLiteral("GRANT UPDATE, DELETE ON materials TO tlm_technician"),
    QStringLiteral("GRANT UPDATE (material_id) ON measurements TO tlm_technician"),
    QStringLiteral("GRANT UPDATE, DELETE ON measurement_notes TO tlm_technician"),
    QStringLiteral("GRANT UPDATE ON samples TO tlm_technician"),
    QStringLiteral("GRANT DELETE ON sample_exclusions, withdrawals TO tlm_technician"),
};
// tlm_head inherits the technician's and the reader's privileges through GRANT tlm_technician TO
// tlm_head, so only the report, laboratory, meter and reference-material tables are listed.
const QStringList kHeadGrants = {
    QStringLiteral("GRANT INSERT ON reports TO tlm_head"),
    QStringLiteral("GRANT INSERT, UPDATE ON report_numbers, meters, reference_materials TO tlm_head"),
    QStringLiteral("GRANT UPDATE ON laboratory TO tlm_head"),
};
// Granted to nobody, whatever was granted by hand before.
const QStringList kNobody = {
    QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON history FROM PUBLIC, tlm_reader, tlm_technician, tlm_head"),
    QStringLiteral("REVOKE DELETE, TRUNCATE ON measurements FROM PUBLIC, tlm_reader, tlm_technician, tlm_head"),
};

// Quotes a name as a PostgreSQL identifier and doubles any inner double quote: my"role becomes
// "my""role". The quotes also keep the name's letter case.
QString Identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// True when the server has a role with exactly this name. If the query returns no row, that counts
// as no such role.
bool Exists(const JournalConnection& c, const QString& role)
{
    QSqlQuery find = c.Prepare(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"));
    find.addBindValue(role);
    c.Run(find);
    return NextRow(find) && find.value(0).toInt() > 0;
}

// Counts only a direct grant of group to login in pg_auth_members, not membership through another
// role. For example, a member of tlm_head is not a direct member of tlm_reader.
bool DirectMember(const JournalConnection& c, const QString& login, const QString& group)
{
    QSqlQuery find = c.Prepare(QStringLiteral(
        "SELECT count(*) FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles u ON u.oid = "
        "m.member WHERE g.rolname = ? AND u.rolname = ?"));
    find.addBindValue(group);
    find.addBindValue(login);
    c.Run(find);
    return NextRow(find) && find.value(0).toInt() > 0;
}

} // namespace

// Indexes kRoles by the enum's value: Head, which is 2, gives tlm_head.
QString GroupRoleName(JournalRole role)
{
    return kRoles[static_cast<int>(role)];
}

// The match is exact and case-sensitive. When nothing matches, the function returns false and
// leaves role unchanged.
bool JournalRoleNamed(const QString& name, JournalRole& role)
{
    const struct {
        const char* name;
        JournalRole role;
    } known[] = {{"reader", JournalRole::Reader}, {"technician", JournalRole::Technician}, {"head", JournalRole::Head}};
    for (const auto& k : known)
        if (name == QLatin1String(k.name)) {
            role = k.role;
            return true;
        }
    return false;
}

JournalRights RightsOf(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    JournalRights rights;
    // Who is read inside Read for both kinds of journal.
    rights.Who = c.Read([&] { return c.Who(); });
    rights.ReadOnly = c.ReadOnly;
    // A journal that is not on PostgreSQL has no roles, so each right follows only from whether
    // the journal is open read-only.
    if (c.Location.Kind != JournalKind::Postgres) {
        for (const Right& right : kRights)
            rights.*right.right = !c.ReadOnly;
        return rights;
    }
    // Builds one select column per right, the AND of its has_table_privilege checks for the
    // current role. Notes, for example, becomes has_table_privilege('measurement_notes', 'INSERT')
    // AND … 'DELETE' AND has_table_privilege('history', 'INSERT').
    QStringList asked;
    for (const Right& right : kRights) {
        QStringList each;
        for (const QString& privilege : right.privileges)
            each << QStringLiteral("has_table_privilege('%1', '%2')")
                        .arg(privilege.section(QLatin1Char(':'), 0, 0), privilege.section(QLatin1Char(':'), 1));
        asked << each.join(QStringLiteral(" AND "));
    }
    c.Read([&] {
        QSqlQuery query = c.Exec(QStringLiteral("SELECT ") + asked.join(QStringLiteral(", ")));
        // If there is no row, every right keeps its default of false.
        if (!NextRow(query))
            return;
        // The columns come back in kRights order, the same order in which the SELECT listed them.
        int column = 0;
        for (const Right& right : kRights)
            rights.*right.right = query.value(column++).toBool();
    });
    return rights;
}

// A false right is explained as read-only first. Otherwise MayNot names Who, what the action is,
// and the group role that has the right.
JournalPermission PermissionOf(const JournalRights& rights, JournalAction action)
{
    for (const ActionRight& each : kActions) {
        if (each.action != action)
            continue;
        if (rights.*each.right)
            return {true, {}};
        if (rights.ReadOnly)
            return {false, Tr(Texts::ReadOnly)};
        return {false, Tr(Texts::MayNot).arg(rights.Who, Tr(each.what), Tr(*each.group))};
    }
    return {};
}

// ReadOnly stays false and every right in kRights is set to true. Who may be empty.
JournalRights AllRights(const QString& who)
{
    JournalRights rights;
    rights.Who = who;
    for (const Right& right : kRights)
        rights.*right.right = true;
    return rights;
}

void GrantJournalRole(const Journal& journal, const QString& login, JournalRole role)
{
    const JournalConnection& c = ConnectionOf(journal);
    if (c.Location.Kind != JournalKind::Postgres)
        throw JournalError(Tr(Texts::NoRolesInAFile).arg(c.Location.Describe()));
    // Every step, including the history entry, runs inside one Change call. A missing login throws
    // before any role is created or granted.
    c.Change([&] {
        if (!Exists(c, login))
            throw JournalError(Tr(Texts::NoSuchRole).arg(c.Location.Describe(), login));
        // Missing group roles are created without a login. Their names are constants, so they are
        // formatted in without quoting.
        for (const QString& group : kRoles)
            if (!Exists(c, group))
                c.Exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group));
        // Links the chain reader < technician < head with direct grants. Each GRANT runs only
        // where the link is missing.
        if (!DirectMember(c, QStringLiteral("tlm_technician"), QStringLiteral("tlm_reader")))
            c.Exec(QStringLiteral("GRANT tlm_reader TO tlm_technician"));
        if (!DirectMember(c, QStringLiteral("tlm_head"), QStringLiteral("tlm_technician")))
            c.Exec(QStringLiteral("GRANT tlm_technician TO tlm_head"));
        // The grants below name tables without a schema, so they resolve in the current schema.
        // That schema's USAGE goes to tlm_reader, and the other groups get it through the chain.
        // public is used only if the query returns no row.
        QSqlQuery schema = c.Exec(QStringLiteral("SELECT current_schema()"));
        const QString schemaName = NextRow(schema) ? schema.value(0).toString() : QStringLiteral("public");
        // Releases this result before the connection runs further statements.
        schema.finish();
        c.Exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO tlm_reader").arg(Identifier(schemaName)));
        // Runs on every call, so tables added since the last call get their grants too. kNobody
        // comes last, taking away UPDATE, DELETE or TRUNCATE on history and DELETE or TRUNCATE on
        // measurements even where they were granted by hand.
        for (const QStringList* grants : {&kReaderGrants, &kTechnicianGrants, &kHeadGrants, &kNobody})
            for (const QString& grant : *grants)
                c.Exec(grant);
        // before collects every group the login was directly in, including the target group, for
        // the history entry. All groups except the target are revoked, so the login ends up
        // directly in that one group alone.
        QStringList before;
        for (const QString& group : kRoles) {
            if (!DirectMember(c, login, group))
                continue;
            before << group;
            if (group != GroupRoleName(role))
                c.Exec(QStringLiteral("REVOKE %1 FROM %2").arg(group, Identifier(login)));
        }
        if (!DirectMember(c, login, GroupRoleName(role)))
            c.Exec(QStringLiteral("GRANT %1 TO %2").arg(GroupRoleName(role), Identifier(login)));
        // Records the login's groups before and after. For a technician made head, the entry shows
        // roles [tlm_technician] becoming [tlm_head].
        AppendHistory(c, {HistoryKind::Grant,
                          QStringLiteral("role %1").arg(login),
                          {{QStringLiteral("roles"), QJsonArray::fromStringList(before)}},
                          {{QStringLiteral("roles"), QJsonArray{GroupRoleName(role)}}},
                          {}});
    });
}
