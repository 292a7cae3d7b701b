#pragma once
// Our own spreadsheet automation server, in process: the application object
// "Excel.Application" with the members the export calls (Visible, Workbooks,
// Add, Item, Worksheets, Count, Name, Cells, Range, Value, Columns, AutoFit,
// HorizontalAlignment, DisplayAlerts, SaveAs, Quit). It keeps the workbook in
// memory and writes a real .xlsx file through libxlsxwriter at SaveAs.

#include "output/spreadsheet/Automation.h"

inline const QString kSpreadsheetProgId = QStringLiteral("Excel.Application");

// Excel's constants for the values the server understands.
inline constexpr std::int32_t xlWBATWorksheet = -4167;
inline constexpr std::int32_t xlHAlignCenter = -4108;
inline constexpr std::int32_t xlHAlignLeft = -4131;
inline constexpr std::int32_t xlHAlignRight = -4152;

// Limits of a worksheet in the written format.
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxCols = 16384;
inline constexpr int kCellMaxChars = 32767;

// SaveAs could not write the file; the message names it and the reason, in
// the interface language, for the export's box.
class WorkbookSaveError : public AutomationError {
public:
    using AutomationError::AutomationError;
};

class XlsxServerFactory : public AutomationServerFactory {
public:
    // There is no table of running instances: every request for one fails.
    ObjectRef GetActiveObject(const QString& progId) override;
    // A new, invisible application with no workbooks; fails for any other progId.
    ObjectRef CreateObject(const QString& progId) override;
    // The read-only file its servers' SaveAs may replace (none until an
    // export says the user agreed).
    void SetReadOnlyReplacement(const ReadOnlyReplacementAllowed& allowed) override { readOnly_ = allowed; }

private:
    ReadOnlyReplacementAllowed readOnly_;
};

// The width, in the format's character units, that fits the text in the
// default font (Calibri 11 point, 7-pixel digits), padding included.
double FittedColumnWidth(const QString& text);
