/*
 * Asks whether to save the archive read from the meter, using three buttons in the current
 * language. The index of the button chosen becomes the choice.
 */
#include "app/UnsavedArchive.h"

#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"

namespace {
const TextPair kUnsavedText{
    QStringLiteral("Архив, считанный из прибора, не сохранён в файл проекта.\nСохранить его?"),
    QStringLiteral("The archive read from the device has not been saved to a project file.\nDo you want to save it?")};
const TextPair kSave{QStringLiteral("Сохранить"), QStringLiteral("Save")};
const TextPair kDiscard{QStringLiteral("Не сохранять"), QStringLiteral("Discard")};
const TextPair kCancel{QStringLiteral("Отмена"), QStringLiteral("Cancel")};
} // namespace

UnsavedArchiveChoice AskAboutUnsavedArchive(PlatformServices& services)
{
    switch (services.AskQuestion(Tr(kUnsavedText), Tr(MainTexts.Warning), {Tr(kSave), Tr(kDiscard), Tr(kCancel)})) {
    case 0:
        return UnsavedArchiveChoice::Save;
    case 1:
        return UnsavedArchiveChoice::Discard;
    // Any index other than 0 or 1 counts as Cancel, so an unexpected answer keeps the archive.
    default:
        return UnsavedArchiveChoice::Cancel;
    }
}
