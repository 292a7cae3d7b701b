#pragma once
// Names for the controls Qt adds to a window by itself and leaves without one:
// a toolbar's button for the actions that do not fit, a line edit's clear
// button. A screen reader would announce them as a bare "button".

class QWidget;

// Names every such control under window in the interface's language; called
// again after a language switch.
void NameQtControls(QWidget* window);
