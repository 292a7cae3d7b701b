#pragma once
// The view an exchange worker sees of a window (link/ExchangeView.h): the
// window's gauge, status label and caption, and the grid that takes or gives
// the results. It lives as the window's child, so the worker lets go of the
// window when the window goes.

#include "link/ExchangeView.h"

#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;
class TStringGrid;

class ExchangeWidgets : public ExchangeView {
    Q_OBJECT

public:
    // Any of the widgets may be nullptr; owner is the window the view belongs to.
    ExchangeWidgets(QObject* owner, QProgressBar* gauge, QWidget* captionWindow, QLabel* statusLabel,
                    TStringGrid* grid = nullptr);

    void ShowProgress(int percent) override;
    void HideProgress() override;
    void ShowStatus(const QString& text) override;
    void ShowCaption(const QString& text) override;
    void CloseWindow() override;

    void TakeArchive(const ArchiveRead& read) override;
    void ShapeForNewMaterials() override;
    void TakeMaterials(const std::uint8_t* table, bool newGeneration) override;
    void GiveMaterials(std::uint8_t* table, bool newGeneration) override;

    // After a read has put the archive into the grid (not after a cancel,
    // which leaves the grid as it was).
    std::function<void()> OnArchiveTaken;

private:
    QPointer<QProgressBar> gauge_;
    QPointer<QWidget> captionWindow_;
    QPointer<QLabel> statusLabel_;
    QPointer<TStringGrid> grid_;
};
