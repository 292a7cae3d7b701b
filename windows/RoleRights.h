#pragma once
// What the connected role may do, as a window shows it: the journal asked once
// as the window opens, and each control of a change the role may not make
// disabled, its tip saying why (journal/JournalRights.h decides, for every
// window alike). The server refuses such a change all the same; the window
// only spares the person a refusal after the work is typed.

#include "journal/JournalRights.h"

#include <QString>

class QAction;
class QWidget;

// The journal's rights for the connected role; where the server cannot say
// (a connection gone), everything is offered and the server says no where it
// must.
JournalRights RightsShownIn(const Journal& journal);

// Enabled where `enabled` and the permission both allow; the tip is why not,
// else `tip`.
void ShowPermission(QWidget* control, const JournalPermission& permission, bool enabled = true,
                    const QString& tip = {});
void ShowPermission(QAction* action, const JournalPermission& permission, bool enabled = true, const QString& tip = {});
