#pragma once
// Starts an operation the way a window does, on widgets a test puts together:
// the view belongs to the first window among them (its caption window, or
// the window of the gauge, label or grid), so closing that window lets go
// of the worker as closing the real one does. Nothing at all: no view.

#include "link/ExchangeWorker.h"
#include "platform/StringGrid.h"
#include "windows/ExchangeWidgets.h"

#include <QLabel>
#include <QProgressBar>

inline BMTreadUSB* StartWithWidgets(Operation operation, QProgressBar* gauge, QWidget* captionWindow, QLabel* label,
                                    TStringGrid* grid)
{
    QWidget* owner = captionWindow ? captionWindow
                     : gauge      ? gauge->window()
                     : label      ? label->window()
                     : grid       ? grid->window()
                                  : nullptr;
    return StartOperation(operation, owner ? new ExchangeWidgets(owner, gauge, captionWindow, label, grid) : nullptr);
}
