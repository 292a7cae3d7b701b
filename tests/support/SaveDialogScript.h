#pragma once
// A save dialog that "shows" through a script: it answers with a path
// (confirmed) or cancels when the path is empty, and remembers the name and
// the filter each dialog proposed. The dialogs are those made with services.

#include "platform/FileDialog.h"
#include "tests/support/QuestionScript.h"

#include <QString>

#include <vector>

struct SaveDialogScript {
    SaveDialogScript() = default;
    SaveDialogScript(const SaveDialogScript&) = delete;
    SaveDialogScript& operator=(const SaveDialogScript&) = delete;

    void AnswerDialog(const QString& path)
    {
        services.SetFileDialogHandler([this, path](TFileDialog& dialog) {
            proposed.push_back(dialog.FileName);
            filters.push_back(dialog.Filter);
            if (path.isEmpty())
                return false;
            dialog.FileName = path;
            return true;
        });
    }

    TestServices services;
    std::vector<QString> proposed;
    std::vector<QString> filters;
};
