#pragma once
// The journal window's side panel of history: the entries of the selected
// measurements, or of the sample chosen in the filter, oldest first, one row
// an entry: when (the desktop's date and time), who, what kind, what changed
// (before → after) and why. It reads what it is told to show, nothing more.

#include <QWidget>

#include <vector>

struct HistoryEntry;
class QLabel;
class QTableWidget;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    enum Column { WhenColumn, WhoColumn, KindColumn, ChangeColumn, WhyColumn, ColumnCount };

    explicit HistoryPanel(QWidget* parent = nullptr);

    // What the entries are of ("измерения 3, 7", "образец Б-12"), and them.
    void Show(const QString& about, const std::vector<HistoryEntry>& entries);
    void Clear();
    void ApplyLanguage();

    QLabel* AboutLabel;
    QTableWidget* Entries;
};
