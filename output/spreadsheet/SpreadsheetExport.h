#pragma once
// The archive table into a spreadsheet workbook, driven through late-bound
// automation call by call, as a spreadsheet application is driven. No widgets
// here: the server and the message boxes come in through ExportServices.

#include "output/spreadsheet/Automation.h"
#include "platform/FileReplacement.h"
#include "platform/GridData.h"

#include <functional>
#include <memory>

// Each sheet receives one block 65536 rows high; the block's last row always
// stays empty, so a sheet takes at most 65535 table rows and every block fits
// the 65536 rows of the older file format.
inline constexpr int kSheetBlockRows = 65536;
inline constexpr int kTableRowsPerSheet = 65535;
// The spreadsheet's constant for centred text.
inline constexpr std::int32_t kCentredAlignment = 3;

struct ExportServices {
    // The server's factory; none: our own workbook server, one for the export.
    AutomationServerFactory* factory = nullptr;
    // Shows an error box: text, caption.
    std::function<void(const QString& text, const QString& caption)> showError;
    // The read-only file the server may replace (the user agreed).
    ReadOnlyReplacementAllowed readOnly{};
};

// Writes every table row into a new workbook and saves it as path, 65535 rows
// per sheet, sheets named title + 1, title + 2, ... Failures reach the user
// through services.showError; nothing escapes. True when the workbook was
// saved and the server told to quit.
bool ExportGridToExcel(const GridData& grid, const QString& title, const QString& path, const ExportServices& services);

// The menu command once the save dialog was confirmed with path: an unread
// archive is reported, otherwise the table is exported under the archive title
// of the current language. True when the export succeeded.
bool ExportArchive(const GridData& grid, const QString& path, const ExportServices& services);

// The sheet block for the table rows from firstRow on: kSheetBlockRows rows by
// ColCount + 1 columns, cell texts in the first ColCount columns of the first
// rows, everything else empty. Only the rows taken from the table are stored.
// A text longer than a cell holds is cut to what it holds, and one without
// NUL characters put in place of one with them (the format has none); each
// such cell is named in notes, for the user, with the sheet's name.
std::shared_ptr<VariantArray> BuildSheetBlock(const GridData& grid, int firstRow, const QString& sheetName = {},
                                              QStringList* notes = nullptr);

// The spreadsheet's name of a cell, 1-based: (2, 3) is "C2".
QString CellName(int row, int col);

// The save dialog's file types, 1-based as the dialog counts them. The
// workbook is always an xlsx one, so the dialog starts on that type and name.
inline const QString kExportDialogFilter = QStringLiteral("Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)");
inline constexpr int kExportDialogInitialType = 2;
inline const QString kExportDialogInitialName = QStringLiteral("Arhive.xlsx");

// ".xls" for type 1, ".xlsx" for type 2 and any other.
QString ExtensionForFileType(int typeIndex);
// The name the dialog shows once the user has picked file type typeIndex
// while path is entered, which is the name it keeps: as Qt's own dialog does,
// an extension of the file name gives way to the type's (".xls" for type 1,
// ".xlsx" for type 2: "REPORT.XLS" becomes "REPORT.xlsx"); a name without one,
// and every name under "All Files", stays as typed.
QString FileNameAfterTypeChange(int typeIndex, const QString& path);
