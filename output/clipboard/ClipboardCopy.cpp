#include "output/clipboard/ClipboardCopy.h"

#include "output/clipboard/ClipboardHtml.h"
#include "output/clipboard/ClipboardText.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Qt hands the text over as Unicode (UTF8_STRING / text/plain;charset=utf-8),
// so a reader needs no locale to decode the Cyrillic texts and none is announced.
// The HTML table beside it is what spreadsheets paste.
void PlaceOnClipboard(const QString& text, const QString& html)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

bool RefuseEmptyTable(PlatformServices& services, const GridData& grid)
{
    if (!ClipboardTableIsEmpty(grid))
        return false;
    services.MessageBox(Tr(MainTexts.TableEmpty), Tr(MainTexts.Warning), MessageIcon::Error);
    return true;
}

bool IsSingleCell(const GridRect& selection)
{
    return selection.Left == selection.Right && selection.Top == selection.Bottom;
}

// With a Russian layout the C key reports the Cyrillic capital Es.
constexpr int kCyrillicEsKey = 0x0421;

} // namespace

void ACopyTableExecute(PlatformServices& services, const GridData& grid)
{
    if (RefuseEmptyTable(services, grid))
        return;
    PlaceOnClipboard(WholeTableText(grid), WholeTableHtml(grid));
}

void ACopyBlockTableExecute(PlatformServices& services, const GridData& grid)
{
    if (RefuseEmptyTable(services, grid))
        return;
    PlaceOnClipboard(SelectionText(grid, grid.Selection()), SelectionHtml(grid, grid.Selection()));
}

bool IsTableCopyKey(int key, Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) && (key == Qt::Key_C || key == kCyrillicEsKey);
}

bool StringGrid1KeyDown(PlatformServices& services, const GridData& grid, int key, Qt::KeyboardModifiers modifiers)
{
    if (!IsTableCopyKey(key, modifiers))
        return false;
    if (IsSingleCell(grid.Selection()))
        ACopyTableExecute(services, grid);
    else
        ACopyBlockTableExecute(services, grid);
    return true;
}
