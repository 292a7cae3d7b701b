#pragma once
// A save dialog that "shows" through a script: it answers with a path
// (confirmed) or cancels when the path is empty, and remembers the name and
// the filter each dialog proposed.

#include "platform/FileDialog.h"

#include <QString>

#include <vector>

struct SaveDialogScript {
    SaveDialogScript() = default;
    SaveDialogScript(const SaveDialogScript&) = delete;
    SaveDialogScript& operator=(const SaveDialogScript&) = delete;
    ~SaveDialogScript() { SetFileDialogHandler({}); }

    void AnswerDialog(const QString& path)
    {
        SetFileDialogHandler([this, path](TFileDialog& dialog) {
            proposed.push_back(dialog.FileName);
            filters.push_back(dialog.Filter);
            if (path.isEmpty())
                return false;
            dialog.FileName = path;
            return true;
        });
    }

    std::vector<QString> proposed;
    std::vector<QString> filters;
};
