/*
 * A bare dialog whose constructor only sets its object name to NoPageWindow.
 */
#include "windows/NoPageWindow.h"

TNoPageWindow::TNoPageWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NoPageWindow"));
}
