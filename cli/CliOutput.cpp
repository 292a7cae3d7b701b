/*
 * Implements CliOutput: results go to result_ through raw write(), and messages go to messages_.
 * The redrawn_ flag records whether a progress line written by Redraw is still open, and Say
 * closes that line before its own text. Result, Lines, Json and Deliver return ceOk or ceBadFile.
 * Fail and CannotWrite say their message and then hand back the code the command should end with.
 */
#include "cli/CliOutput.h"

#include "cli/CliTexts.h"
#include "platform/FileReplacement.h"

#include <QDir>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>

namespace {

// 0 once every byte is written, else the system's error number.
int WriteAll(int descriptor, const QByteArray& bytes)
{
    // write() may take fewer bytes than asked, so the loop goes on from where the last call
    // stopped. For example, 10000 bytes with a first write of 4096 continue with the remaining
    // 5904. EINTR is retried, and a write of 0 is reported as EIO so the loop cannot spin forever.
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, at, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        at += written;
        left -= written;
    }
    return 0;
}

// Standard error that takes nothing has nobody left to tell.
void Tell(int descriptor, const QByteArray& bytes)
{
    // The result of WriteAll is dropped on purpose: a message that cannot be written has no other
    // channel to be reported on.
    WriteAll(descriptor, bytes);
}

} // namespace

CliOutput::CliOutput(int resultDescriptor, int messageDescriptor)
    : result_(resultDescriptor), messages_(messageDescriptor)
{}

CliExit CliOutput::Result(const QByteArray& bytes)
{
    // Nothing of ours goes through stdio's buffer, but a library might have.
    std::fflush(stdout);
    // Flushing first keeps anything a library left in stdout's buffer ahead of these bytes; an
    // empty array writes nothing and gives ceOk.
    const int error = WriteAll(result_, bytes);
    return error == 0 ? ceOk : Fail(ceBadFile, Tr(CliTexts::CannotWriteOutput).arg(SystemErrorText(error, Lang == 0)));
}

CliExit CliOutput::Lines(const QStringList& lines)
{
    QString text;
    // Every line, the last one included, ends with LF; an empty list writes no bytes.
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return Result(text.toUtf8());
}

CliExit CliOutput::Json(const QJsonDocument& document)
{
    return Result(document.toJson(QJsonDocument::Indented));
}

CliExit CliOutput::Deliver(const QByteArray& bytes, const QString& fileName)
{
    if (fileName.isEmpty())
        return Result(bytes);
    // The bytes are written whole to the temporary name that ReplaceFile gives, and
    // readOnlyOutput_ decides whether a read-only target may be replaced; a nonzero error becomes
    // CannotWrite's message and ceBadFile.
    const int error = ReplaceFile(
        fileName, [&](const QString& temporary) { return WriteWholeFile(temporary, bytes); }, readOnlyOutput_);
    return error == 0 ? ceOk : CannotWrite(fileName, error);
}

void CliOutput::Say(const QString& text)
{
    // Closing an open progress line first keeps the message from being appended to the redrawn
    // text.
    EndRedrawn();
    Tell(messages_, (text + QLatin1Char('\n')).toUtf8());
}

void CliOutput::Warn(const QString& text)
{
    Say(Tr(CliTexts::Warning).arg(text));
}

CliExit CliOutput::Fail(CliExit code, const QString& text)
{
    Say(text);
    return code;
}

CliExit CliOutput::CannotWrite(const QString& fileName, int error)
{
    return Fail(ceBadFile,
                Tr(CliTexts::CannotWrite).arg(QDir::toNativeSeparators(fileName), SystemErrorText(error, Lang == 0)));
}

bool CliOutput::MessagesToTerminal() const
{
    return ::isatty(messages_) != 0;
}

void CliOutput::Redraw(const QString& line)
{
    // The leading CR returns to the start of the line, and no LF follows, so the next Redraw
    // writes over this one.
    Tell(messages_, (QLatin1Char('\r') + line).toUtf8());
    redrawn_ = true;
}

void CliOutput::EndRedrawn()
{
    // redrawn_ is cleared before the LF is written, so only one LF is written after a run of
    // redraws, and none when nothing was redrawn.
    if (!redrawn_)
        return;
    redrawn_ = false;
    Tell(messages_, "\n");
}
