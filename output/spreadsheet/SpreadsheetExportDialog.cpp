#include "output/spreadsheet/SpreadsheetExportDialog.h"

#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {
const char* const kPreparedMark = "exportDialogPrepared";
// The name stored by a type change during the current show: a cancelled
// dialog proposes it next time, as the dialog's own name would be restored.
const char* const kTypeChangeName = "exportTypeChangeName";
} // namespace

void PrepareExportDialog(TFileDialog& SaveDialog1)
{
    SaveDialog1.Filter = kExportDialogFilter;
    // Under "All Files" a name typed without an extension gets the one the
    // workbook's content has.
    SaveDialog1.DefaultExt = ExtensionForFileType(kExportDialogInitialType).mid(1);
    // Asked before an existing file is replaced; once the user has said yes
    // the workbook is written over it without a further question.
    SaveDialog1.OverwritePrompt = true;
    // The proposed name and type are set once: the name lives on between
    // exports and is cleared by a successful one, the type chosen stays.
    if (!SaveDialog1.property(kPreparedMark).toBool()) {
        SaveDialog1.FilterIndex = kExportDialogInitialType;
        SaveDialog1.FileName = kExportDialogInitialName;
        SaveDialog1.setProperty(kPreparedMark, true);
    }
}

void SaveArchiveToExcel(TFileDialog& SaveDialog1, const GridData& grid, AutomationServerFactory* server)
{
    PrepareExportDialog(SaveDialog1);
    SaveDialog1.setProperty(kTypeChangeName, QVariant());
    if (!SaveDialog1.Execute(QApplication::activeWindow())) {
        const QVariant stored = SaveDialog1.property(kTypeChangeName);
        if (stored.isValid())
            SaveDialog1.FileName = stored.toString();
        return;
    }
    // An unread archive is said first, as before; no question about the file then.
    PlatformServices& services = SaveDialog1.Services();
    const ReplacementConsent consent(services, ArchiveIsEmpty(grid) ? QString() : SaveDialog1.FileName);
    if (consent.Refused())
        return;
    const ExportServices exportServices{server,
                                        [&services](const QString& text, const QString& caption) {
                                            services.MessageBox(text, caption, MessageIcon::Error);
                                        },
                                        consent.Allowed()};
    if (ExportArchive(grid, SaveDialog1.FileName, exportServices))
        SaveDialog1.FileName.clear();
}

QString EnteredPath(const TFileDialog& dialog)
{
    const auto* open = qobject_cast<const QFileDialog*>(QApplication::activeModalWidget());
    const auto* edit = open ? open->findChild<const QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit)
        return dialog.FileName;
    if (edit->text().isEmpty())
        return QString();
    return open->directory().absoluteFilePath(edit->text());
}

void ExportDialogTypeChanged(TFileDialog& SaveDialog1)
{
    // Qt's dialog has already put the type's extension into its field; the
    // rule gives that same name where no dialog of ours is open (tests).
    const QString entered = EnteredPath(SaveDialog1);
    if (QFileInfo(entered).fileName().isEmpty())
        return;
    const QString name = FileNameAfterTypeChange(SaveDialog1.FilterIndex, entered);
    SaveDialog1.FileName = name;
    SaveDialog1.setProperty(kTypeChangeName, name);
}
