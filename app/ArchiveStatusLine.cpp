#include "app/ArchiveStatusLine.h"

#include "output/statistics/StatisticsText.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "tables/ArchiveStatistics.h"

#include <QItemSelectionModel>
#include <QTimer>

TArchiveStatusLine::TArchiveStatusLine(TStringGrid& table, std::function<const Archive&()> shown, QWidget* parent)
    : QLabel(parent), table_(table), shown_(std::move(shown))
{
    setObjectName(QStringLiteral("StatusLine1"));
    // The view's notices come after the grid data has changed: the model hands
    // them on once per turn of the loop, and the grid has mirrored a new
    // selection into its data before anyone else hears of it.
    GridDataModel* model = table.Model();
    connect(model, &QAbstractItemModel::dataChanged, this, &TArchiveStatusLine::Schedule);
    connect(model, &QAbstractItemModel::modelReset, this, &TArchiveStatusLine::Schedule);
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this, &TArchiveStatusLine::Schedule);
    connect(table.selectionModel(), &QItemSelectionModel::currentChanged, this, &TArchiveStatusLine::Schedule);
    Update();
}

void TArchiveStatusLine::Schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] { Update(); });
}

void TArchiveStatusLine::Update()
{
    scheduled_ = false;
    const GridData& data = table_.Data();
    const RowSpan rows = StatusRows(data);
    setText(StatusLineText(SummarizeValues(shown_().Taken, data, rows), rows.Selected));
}
