#pragma once
// The main window's Analysis menu, after Edit: the per-material statistics and
// the chart of the archive the table shows. Each command opens a new window
// beside the main one, with the figures of the typed archive at that moment;
// the table stays usable, and a click on the chart selects a row in it.

#include <QObject>

#include <functional>

struct Archive;
class QAction;
class PlatformServices;
class QMenu;
class QMenuBar;
class QWidget;
class TStringGrid;

class TAnalysisMenu : public QObject {
    Q_OBJECT
public:
    // The menu goes into the bar in front of `before`; shown: the archive
    // the table shows now; the chart's save dialogs and boxes are services'.
    TAnalysisMenu(PlatformServices& services, QMenuBar* bar, QAction* before, TStringGrid& table,
                  std::function<const Archive&()> shown, QWidget* window);

    QMenu* Analysis1;
    QAction* Statistics1;
    QAction* Chart1;

    void Statistics1Click(QObject* Sender);
    void Chart1Click(QObject* Sender);

    // Titles in the current language; the main window's language switch calls it.
    void ApplyLanguage();

private:
    PlatformServices& services_;
    TStringGrid& table_;
    std::function<const Archive&()> shown_;
    QWidget* window_;
};
