#pragma once
// How every tlm-cli command answers: its result for the caller on standard
// output (text, JSON, or bytes into a file it names), its messages on
// standard error in the interface language (`Lang`, which the dispatcher sets
// from --lang), and the exit status it ends with. A result that does not
// reach standard output whole (a full disk, a closed pipe) is no success: the
// command ends with ceBadFile and the system's reason.

#include "cli/CliExitCodes.h"
#include "platform/FileReplacement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <unistd.h>

class QJsonDocument;

class CliOutput {
public:
    // tlm-cli's own standard output and error; a test may give other
    // descriptors.
    explicit CliOutput(int resultDescriptor = STDOUT_FILENO, int messageDescriptor = STDERR_FILENO);

    // Every byte on standard output, else ceBadFile with the reason said.
    CliExit Result(const QByteArray& bytes);
    // Lines of text (UTF-8, each ended by LF).
    CliExit Lines(const QStringList& lines);
    // Indented JSON.
    CliExit Json(const QJsonDocument& document);
    // The bytes into fileName through the safe replacement, or on standard
    // output when it is empty; ceBadFile with the file's name and the reason.
    CliExit Deliver(const QByteArray& bytes, const QString& fileName);
    // The read-only output file the command may replace (--force); every
    // file writer of the command asks here.
    const ReadOnlyReplacementAllowed& ReadOnlyOutput() const { return readOnlyOutput_; }
    void SetReadOnlyOutput(ReadOnlyReplacementAllowed allowed) { readOnlyOutput_ = std::move(allowed); }

    // One line on standard error.
    void Say(const QString& text);
    // "Warning: ..." on standard error.
    void Warn(const QString& text);
    // The message said; code is what the command ends with.
    CliExit Fail(CliExit code, const QString& text);
    // fileName could not be written: its name and the system's reason for
    // error (an errno or FileReplacement's own code); ceBadFile.
    CliExit CannotWrite(const QString& fileName, int error);

    // A line of progress a terminal redraws in place ("\r..."); nothing when
    // standard error is no terminal.
    bool MessagesToTerminal() const;
    void Redraw(const QString& line);
    // Ends a redrawn line, so the next message starts on a line of its own.
    void EndRedrawn();

private:
    int result_;
    int messages_;
    bool redrawn_ = false;
    ReadOnlyReplacementAllowed readOnlyOutput_;
};
