#pragma once
// A window that gives itself no help page: the help check must name it.

#include <QDialog>

class TNoPageWindow : public QDialog {
public:
    explicit TNoPageWindow(QWidget* parent = nullptr);
};
