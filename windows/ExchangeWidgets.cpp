#include "windows/ExchangeWidgets.h"

#include "platform/StringGrid.h"
#include "tables/ArchiveTable.h"
#include "tables/MaterialsGrid.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

ExchangeWidgets::ExchangeWidgets(QObject* owner, QProgressBar* gauge, QWidget* captionWindow, QLabel* statusLabel,
                                 TStringGrid* grid)
    : ExchangeView(owner), gauge_(gauge), captionWindow_(captionWindow), statusLabel_(statusLabel), grid_(grid)
{
}

void ExchangeWidgets::ShowProgress(int percent)
{
    if (gauge_)
        gauge_->setValue(percent);
}

void ExchangeWidgets::HideProgress()
{
    if (gauge_)
        gauge_->hide();
}

void ExchangeWidgets::ShowStatus(const QString& text)
{
    if (statusLabel_)
        statusLabel_->setText(text);
}

void ExchangeWidgets::ShowCaption(const QString& text)
{
    if (captionWindow_)
        captionWindow_->setWindowTitle(text);
}

void ExchangeWidgets::CloseWindow()
{
    if (captionWindow_)
        captionWindow_->close();
}

void ExchangeWidgets::TakeArchive(const ArchiveRead& read)
{
    static const std::vector<bool> noneMissing;
    if (!grid_)
        return;
    TakeArchiveRead(grid_->Data(), read.Records, read.Count, read.Missing ? *read.Missing : noneMissing,
                    read.NewGeneration);
    if (OnArchiveTaken)
        OnArchiveTaken();
}

void ExchangeWidgets::ShapeForNewMaterials()
{
    if (grid_)
        ShapeMaterialsGridForNewGeneration(grid_->Data());
}

void ExchangeWidgets::TakeMaterials(const std::uint8_t* table, bool newGeneration)
{
    if (grid_)
        FillMaterialsGrid(grid_->Data(), table, newGeneration);
}

void ExchangeWidgets::GiveMaterials(std::uint8_t* table, bool newGeneration)
{
    if (grid_)
        BuildMaterialTable(table, grid_->Data(), newGeneration);
}
