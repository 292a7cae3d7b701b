#pragma once
// Where an exchange's typed facts (link/ExchangeObserver.h) become what the
// user sees: the window's gauge, status label and caption, the grid that
// takes the results, and the boxes. It lives as the window's child, so the
// exchange lets go of the window when the window goes.

#include "link/ExchangeObserver.h"

#include <QPointer>

#include <functional>

class MeterPort;
class PlatformServices;
class QLabel;
class QProgressBar;
class QWidget;
class TStringGrid;

class ExchangeWidgets : public ExchangeObserver {
    Q_OBJECT

public:
    // Any of the widgets may be nullptr; owner is the window the observer
    // belongs to; the boxes are services'.
    ExchangeWidgets(PlatformServices& services, QObject* owner, QProgressBar* gauge, QWidget* captionWindow,
                    QLabel* statusLabel, TStringGrid* grid = nullptr);

    void OnProgress(const Progress& progress) override;
    void OnNotice(Notice notice) override;
    void OnOutcome(const Outcome& outcome) override;
    void GiveMaterials(MaterialTableBytes& table, bool newGeneration) override;

    // After a read has put the archive into the grid (not after a cancel,
    // which leaves the grid as it was); before a box says that records were
    // lost through the link.
    std::function<void(const ArchiveRead&)> OnArchiveTaken;
    // After a materials read has filled the grid: what a write builds on.
    std::function<void(const MaterialTableRead&)> OnMaterialsTaken;
    // A write's starting point: the table and names as last read.
    std::function<void(MaterialTableBytes& table, MaterialNameTable& names)> MaterialsLastRead;
    // The display image of a screen read.
    std::function<void(const ScreenRead&)> OnScreenTaken;
    // After every outcome, whatever it was.
    std::function<void()> OnEnded;

private:
    void ShowStatus(const QString& text);
    void ShowCaption(const QString& text);
    void HideProgress();
    void CloseWindow();
    void TakeFailure(const Failure& failure);
    void TakeArchive(const ArchiveRead& read);

    PlatformServices& services_;
    QPointer<QProgressBar> gauge_;
    QPointer<QWidget> captionWindow_;
    QPointer<QLabel> statusLabel_;
    QPointer<TStringGrid> grid_;
};

// The clock set has no window: its outcome comes as a box, success or not.
class ClockSetBoxes : public ExchangeObserver {
    Q_OBJECT

public:
    ClockSetBoxes(PlatformServices& services, QObject* owner);
    void OnOutcome(const Outcome& outcome) override;

private:
    PlatformServices& services_;
};

// For an exchange whose window has gone (a write runs to its end): what
// must still reach the user, in a box of services (which outlive the window).
// Runs on the worker's thread.
void ShowUnattendedOutcome(PlatformServices& services, const Outcome& outcome);

// For a command that would start an exchange: when one of port's is running,
// tells the user so and returns true (the command is refused).
bool RefuseSecondExchange(PlatformServices& services, const MeterPort& port);
