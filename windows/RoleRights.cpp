/*
 * Turns the role's rights into what windows show, and enables and tips each control or action by a
 * permission.
 */
#include "windows/RoleRights.h"

#include "journal/Journal.h"

#include <QAction>
#include <QWidget>

JournalRights RightsShownIn(const Journal& journal)
{
    try {
        return RightsOf(journal);
    } catch (const JournalError&) {
        // A writable journal whose rights cannot be read offers everything; a read-only one gives
        // default rights marked read-only.
        if (!journal.ReadOnly())
            return AllRights();
        JournalRights none;
        none.ReadOnly = true;
        return none;
    }
}

void ShowPermission(QWidget* control, const JournalPermission& permission, bool enabled, const QString& tip)
{
    control->setEnabled(enabled && permission.Allowed);
    control->setToolTip(permission.Allowed ? tip : permission.Why);
}

void ShowPermission(QAction* action, const JournalPermission& permission, bool enabled, const QString& tip)
{
    action->setEnabled(enabled && permission.Allowed);
    action->setToolTip(permission.Allowed ? tip : permission.Why);
}
