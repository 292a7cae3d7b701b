#pragma once
// tlm-cli on top: the command line to the command that answers it.

#include <QStringList>

// The whole program after the application object exists: parses the
// arguments (without the program's name), sets the interface language, runs
// the command and returns the exit status. Needs a QCoreApplication (the
// exchange worker's events; a QGuiApplication for a protocol).
int RunCli(const QStringList& arguments);
