#pragma once
// What the program's command line asks before any window: --help and
// --version answer on standard output; everything else names one project file
// to open, its words joined by blanks ("--" first lets a name start with "-").

#include <QString>
#include <QStringList>

#include <optional>

// The text to print and exit with, for "--help"/"-h" or "--version"/"-V" given
// alone; nothing otherwise.
std::optional<QString> StartOptionAnswer(const QStringList& arguments);

// The words that name the project file: the arguments without a leading "--".
QStringList ProjectArguments(const QStringList& arguments);
