#pragma once
// tlm-cli run as a program of its own by the command-line tests: what it
// ended with, what it printed, and the bytes of a file it wrote.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

struct CliRun {
    int exitCode = -1; // -1 when it did not end normally
    QByteArray out;
    QString err;
};

// Starts the process as the caller set it up and waits for its end; a run
// that never ends fails the test after five minutes.
inline CliRun FinishCliRun(QProcess& process)
{
    process.start();
    CliRun run;
    if (!process.waitForFinished(300000)) {
        ADD_FAILURE() << "tlm-cli did not end";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Empty when the file cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
