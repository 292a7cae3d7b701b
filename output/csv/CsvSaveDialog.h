#pragma once
// "Сохранить в CSV" / "Save as CSV" as the main window runs it: the save
// dialog, then the check for an unread archive, then the file.

#include "platform/GridData.h"

class TFileDialog;

inline const QString kCsvDialogFilter = QStringLiteral("CSV (*.csv);;All Files (*)");
inline const QString kCsvDialogInitialName = QStringLiteral("Arhive.csv");

// Gives the dialog the CSV file types, default extension and proposed name.
void PrepareCsvDialog(TFileDialog& dialog);

// Shows the dialog; a cancel does nothing. An unread archive gives "Архив не
// считан!" / "Archive not read!" after the dialog, as the other saves do; a
// file that cannot be written gives a box naming the system's reason. Boxes
// and the question before a read-only file is replaced go through the
// dialog's services.
void SaveArchiveToCsv(TFileDialog& dialog, const GridData& grid);
