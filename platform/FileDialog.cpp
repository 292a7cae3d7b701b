#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}
} // namespace

TFileDialog::TFileDialog(Kind kind, QObject* parent) : QObject(parent), kind_(kind) {}

void SetFileDialogHandler(FileDialogHandler handler)
{
    Handler() = std::move(handler);
}

bool TFileDialog::Execute(QWidget* owner)
{
    if (Handler())
        return Handler()(*this);

    QFileDialog dialog(owner, Title);
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind_ == Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's own dialog reports every change of file type, which the type-change
    // rule of the export dialog depends on; desktop portals do not.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    dialog.setNameFilter(Filter);
    dialog.setDefaultSuffix(DefaultExt);
    const QStringList filters = dialog.nameFilters();
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(FilterIndex - 1));
    if (!FileName.isEmpty()) {
        const QFileInfo info(FileName);
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    connect(&dialog, &QFileDialog::filterSelected, this, [this, filters](const QString& filter) {
        FilterIndex = static_cast<int>(filters.indexOf(filter)) + 1;
        if (OnTypeChange)
            OnTypeChange();
    });
    connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
        FileName = path;
        if (OnSelectionChange)
            OnSelectionChange();
    });
    const QString before = FileName;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        FileName = before;
        return false;
    }
    FileName = dialog.selectedFiles().constFirst();
    // Desktop dialogs do not all honour the default suffix.
    if (kind_ == Kind::Save && !DefaultExt.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
        FileName += QLatin1Char('.') + DefaultExt;
    return true;
}
