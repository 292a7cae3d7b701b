#pragma once
// The status line under the archive table: how many measurements the
// selected rows show (all rows when one cell is selected) and the mean,
// minimum and maximum of their values, in the regional number format. The
// figures are the typed archive's: each row finds its measurement by its tag,
// wherever a sort has put it. It follows every change of the table (a read,
// a project opened, a sort) and of the selection, once per turn of the event
// loop however many changes came.

#include <QLabel>

#include <functional>

struct Archive;
class TStringGrid;

class TArchiveStatusLine : public QLabel {
    Q_OBJECT
public:
    // shown: the archive the table shows now.
    TArchiveStatusLine(TStringGrid& table, std::function<const Archive&()> shown, QWidget* parent = nullptr);

    // Writes the line now, in the current language.
    void Update();
    void ApplyLanguage() { Update(); }

private:
    void Schedule();

    TStringGrid& table_;
    std::function<const Archive&()> shown_;
    bool scheduled_ = false;
};
