/*
 * Gives accessible names to the toolbar extension buttons and line-edit clear buttons under a
 * window. The buttons are found by Qt's object name or as a line edit's direct tool-button
 * children.
 */
#include "platform/AccessibleNames.h"

#include "texts/Language.h"

#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {
const TextPair kMoreActions = {QStringLiteral("Другие действия"), QStringLiteral("More actions")};
const TextPair kClear = {QStringLiteral("Очистить"), QStringLiteral("Clear")};
} // namespace

void NameQtControls(QWidget* window)
{
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QToolButton* button : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            button->setAccessibleName(Tr(kMoreActions));
    // The clear button is the line edit's own tool button (Qt's QLineEditIconButton).
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->isClearButtonEnabled())
            for (QToolButton* button : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
                button->setAccessibleName(Tr(kClear));
}
