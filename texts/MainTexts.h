#pragma once
// The main window's bilingual texts, and the archive table's header texts
// that the exchange, the table and the outputs share.

#include "texts/Language.h"

#include <QString>
#include <QStringList>

struct TMainTexts {
    TextPair Warning;
    TextPair Caption;
    TextPair File;
    TextPair SaveToExcel;
    TextPair CreateProject;
    TextPair OpenProject;
    TextPair Print;
    TextPair Exit;
    TextPair Edit;
    TextPair CopyTable;
    TextPair CopySelection;
    TextPair Screenshot;
    TextPair Help;
    TextPair Contents;
    TextPair About;
    TextPair ReadArchive;
    TextPair MaterialsSettings;
    TextPair MaterialHeader;
    TextPair RangeHeader;
    TextPair ValueHeader;
    TextPair DateHeader;
    TextPair TimeHeader;
    TextPair ArchiveTitle;
    TextPair ArchiveNotRead;
    TextPair Error;
    TextPair ExportError;
    TextPair ExcelCannotOpen;
    TextPair ExcelMissing;
    TextPair TableEmpty;
    TextPair MemoryError;
    TextPair ClockHint;
};

extern const TMainTexts MainTexts;

// Texts with one form only.
inline const QString kNumberHeader = QStringLiteral("№");
inline const QString kLanguageMenu = QStringLiteral("Language(Язык)");
inline const QString kRussianItem = QStringLiteral("русский");
inline const QString kEnglishItem = QStringLiteral("english");

// The archive table's header row in the current language: six columns for the
// old firmware layout, five when newGeneration is 1.
QStringList ArchiveHeaders(int newGeneration);
