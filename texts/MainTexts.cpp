/*
 * Defines the main window's texts, each pair Russian first and English second. It also builds the
 * archive table's header row in the language current at the call. The designated initializers have
 * to list the fields in the order TMainTexts declares them, or the definition does not compile.
 * Only the header texts are used here; the rest are read by whichever code shows them through Tr.
 */
#include "texts/MainTexts.h"

// The English "Сreate Project" begins with the Cyrillic capital Es (U+0421), as
// the meter's original software wrote it.
const TMainTexts MainTexts = {
    .Warning = {QStringLiteral("Внимание"), QStringLiteral("Warning")},
    .Caption = {QStringLiteral("ТЛМ"), QStringLiteral("Mobile measuring of heat conductivity")},
    .File = {QStringLiteral("Файл"), QStringLiteral("File")},
    .SaveToExcel = {QStringLiteral("Сохранить в Excel"), QStringLiteral("Save to Excel")},
    .CreateProject = {QStringLiteral("Создать Проект"), QStringLiteral("\u0421reate Project")},
    .OpenProject = {QStringLiteral("Открыть Проект"), QStringLiteral("Open Project")},
    .Print = {QStringLiteral("Печать"), QStringLiteral("Print")},
    .Exit = {QStringLiteral("Выход"), QStringLiteral("Exit")},
    .Edit = {QStringLiteral("Правка"), QStringLiteral("Edit")},
    .CopyTable = {QStringLiteral("Копировать таблицу в буфер"), QStringLiteral("Copy table to clipboard")},
    .CopySelection = {QStringLiteral("Копировать выделенное в буфер"), QStringLiteral("Copy select to clipboard")},
    .Screenshot = {QStringLiteral("Скриншот из прибора"), QStringLiteral("Screenshot from Device")},
    .Help = {QStringLiteral("Помощь"), QStringLiteral("Help")},
    .Contents = {QStringLiteral("Справка"), QStringLiteral("Information")},
    .About = {QStringLiteral("О приборе"), QStringLiteral("About")},
    .ReadArchive = {QStringLiteral("Считать архив"), QStringLiteral("Read archive")},
    .MaterialsSettings = {QStringLiteral("Настройка материалов"), QStringLiteral("Materials settings")},
    .MaterialHeader = {QStringLiteral("Материал"), QStringLiteral("Material")},
    .RangeHeader = {QStringLiteral("Диапазон, Вт/(м*К)"), QStringLiteral("Diapason, W/(m*K)")},
    .ValueHeader = {QStringLiteral("Величина, Вт/(м*К)"), QStringLiteral("Value,    W/(m*K)")},
    .DateHeader = {QStringLiteral("Дата"), QStringLiteral("Date")},
    .TimeHeader = {QStringLiteral("Время"), QStringLiteral("Time")},
    .ArchiveTitle = {QStringLiteral("Архив измерений"), QStringLiteral("Archive of measurements ")},
    .ArchiveNotRead = {QStringLiteral("Архив не считан!"), QStringLiteral("Archive not read!")},
    .Error = {QStringLiteral("Ошибка"), QStringLiteral("Error")},
    .ExportError = {QStringLiteral("Экспорт данных - Ошибка !!!"), QStringLiteral("Export of the data - Error !!!")},
    .ExcelCannotOpen = {QStringLiteral("Невозможно открыть Microsoft Excel!"),
                        QStringLiteral("It is impossible to open Microsoft Excel!")},
    .ExcelMissing = {QStringLiteral("Возможно Excel не установлен на компьютере"),
                     QStringLiteral("Probably Excel it is not established on the computer")},
    .TableEmpty = {QStringLiteral("Таблтца пуста"), QStringLiteral("The table is empty")},
    .MemoryError = {QStringLiteral("Ошибка выделения памяти A memory"), QStringLiteral("A memory allocation error")},
    .ClockHint = {QStringLiteral("Синхронизация времени с ПК"), QStringLiteral("Time Synchronization with PC")},
};

// Tr reads Lang at each call, so a header list made before a language switch keeps the old
// language; call this again after switching.
QStringList ArchiveHeaders(int newGeneration)
{
    // With newGeneration 1 the range column is dropped, leaving №, material, value, date and time.
    // Any other value puts the range between material and value, six columns in all. The number
    // header is the same text in both languages.
    if (newGeneration == 1)
        return {kNumberHeader, Tr(MainTexts.MaterialHeader), Tr(MainTexts.ValueHeader), Tr(MainTexts.DateHeader),
                Tr(MainTexts.TimeHeader)};
    return {kNumberHeader,
            Tr(MainTexts.MaterialHeader),
            Tr(MainTexts.RangeHeader),
            Tr(MainTexts.ValueHeader),
            Tr(MainTexts.DateHeader),
            Tr(MainTexts.TimeHeader)};
}
