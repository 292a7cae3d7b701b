/*
 * Sets up the file dialog for CSV and runs the save in order: dialog, then the unread-archive
 * check, then consent to replace, then SaveCsv. Every message goes through the dialog's services.
 */
#include "output/csv/CsvSaveDialog.h"

#include "output/csv/CsvText.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"

#include <QApplication>

void PrepareCsvDialog(TFileDialog& dialog)
{
    dialog.Filter = kCsvDialogFilter;
    dialog.DefaultExt = QStringLiteral("csv");
    // A new command with no older habit to keep: ask before replacing a file.
    dialog.OverwritePrompt = true;
    // A name already in the dialog, such as one from an earlier save, is kept.
    if (dialog.FileName.isEmpty())
        dialog.FileName = kCsvDialogInitialName;
}

void SaveArchiveToCsv(TFileDialog& dialog, const GridData& grid)
{
    PrepareCsvDialog(dialog);
    if (!dialog.Execute(QApplication::activeWindow()))
        return;
    PlatformServices& services = dialog.Services();
    if (ArchiveIsEmpty(grid)) {
        services.MessageBox(Tr(MainTexts.ArchiveNotRead), Tr(MainTexts.Error), MessageIcon::Error);
        return;
    }
    // Consent is settled before anything is written; a refusal ends the save with no box.
    const ReplacementConsent consent(services, dialog.FileName);
    if (consent.Refused())
        return;
    try {
        SaveCsv(grid, dialog.FileName, MeasuredTextForm::Desktop, consent.Allowed());
    } catch (const CsvFileError& error) {
        services.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
    }
}
