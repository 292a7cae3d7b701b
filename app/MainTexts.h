#pragma once
// The interface language and the main window's bilingual texts. Every text the
// user sees in two languages is a pair, Russian first; the one shown is chosen
// by Lang at the moment it is shown.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

using TextPair = std::array<QString, 2>;

// 0 Russian, 1 English. Every run starts in Russian.
extern std::int8_t Lang;

// The element of the pair in the current language.
const QString& Tr(const TextPair& pair);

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
