#pragma once
// The status line under the archive table: how many measurements the
// selected rows hold (all rows when one cell is selected) and the mean,
// minimum and maximum of their values, in the regional number format. It
// follows every change of the table (a read, a project opened, a sort) and of
// the selection, once per turn of the event loop however many changes came.

#include <QLabel>

class TStringGrid;

class TArchiveStatusLine : public QLabel {
    Q_OBJECT
public:
    TArchiveStatusLine(TStringGrid& table, QWidget* parent = nullptr);

    // Writes the line now, in the current language.
    void Update();
    void ApplyLanguage() { Update(); }

private:
    void Schedule();

    TStringGrid& table_;
    bool scheduled_ = false;
};
