#include "platform/FileDialog.h"

#include "platform/Question.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHash>

namespace {
FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}
// Nothing of it outlives the run: the program keeps no settings.
QHash<QString, QString>& LastFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}
} // namespace

TFileDialog::TFileDialog(Kind kind, QObject* parent) : QObject(parent), kind_(kind) {}

void SetFileDialogHandler(FileDialogHandler handler)
{
    Handler() = std::move(handler);
}

QString TFileDialog::KindKey() const
{
    if (!FileKind.isEmpty())
        return FileKind;
    return DefaultExt.isEmpty() ? Filter : DefaultExt;
}

QString TFileDialog::StartFolder() const
{
    if (!FileName.isEmpty() && QFileInfo(FileName).isAbsolute())
        return QFileInfo(FileName).absolutePath();
    return LastFolders().value(KindKey());
}

void TFileDialog::RememberFolder() const
{
    if (!FileName.isEmpty())
        LastFolders().insert(KindKey(), QFileInfo(FileName).absolutePath());
}

bool TFileDialog::Execute(QWidget* owner)
{
    for (;;) {
        const QString before = FileName;
        if (!Choose(owner))
            return false;
        if (kind_ != Kind::Save || !OverwritePrompt || ConfirmReplaceFile(FileName)) {
            RememberFolder();
            return true;
        }
        // A scripted choice is not asked again; the real dialog is, with the
        // name the user gave, as a desktop's dialog does after a "no".
        if (Handler()) {
            FileName = before;
            return false;
        }
    }
}

bool TFileDialog::Choose(QWidget* owner)
{
    if (Handler())
        return Handler()(*this);
    return ShowDialog(owner);
}

bool TFileDialog::ShowDialog(QWidget* owner)
{

    QFileDialog dialog(owner, Title);
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind_ == Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's own dialog reports every change of file type, which the type-change
    // rule of the export dialog depends on; desktop portals do not.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The question is ours, asked after the choice (Execute).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(Filter);
    dialog.setDefaultSuffix(DefaultExt);
    const QStringList filters = dialog.nameFilters();
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(FilterIndex - 1));
    if (const QString folder = StartFolder(); !folder.isEmpty())
        dialog.setDirectory(folder);
    if (!FileName.isEmpty())
        dialog.selectFile(QFileInfo(FileName).fileName());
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
