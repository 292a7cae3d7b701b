#pragma once
// A temporary folder that goes whole when the test ends, names that are no
// UTF-8 included. QTemporaryDir removes through Qt's texts of the names, which
// cannot name such a file, so it left the folder behind in /tmp on every run.

#include <QFile>
#include <QTemporaryDir>

#include <ftw.h>
#include <stdio.h>

class TemporaryFolder : public QTemporaryDir {
public:
    TemporaryFolder() { setAutoRemove(false); }
    explicit TemporaryFolder(const QString& templatePath) : QTemporaryDir(templatePath) { setAutoRemove(false); }
    ~TemporaryFolder()
    {
        if (isValid())
            ::nftw(QFile::encodeName(path()).constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    // Files before their folder (FTW_DEPTH); a link is removed, never followed.
    static int RemoveEntry(const char* name, const struct stat*, int, struct FTW*)
    {
        ::remove(name);
        return 0;
    }
};
