/*
 * Builds the main window's Analysis menu and opens a statistics or chart window from it. The
 * constructor inserts the menu into the bar and adds two actions with their pictures but empty
 * texts, so ApplyLanguage must run before they show any words. Each action is wired to its click
 * handler. At the moment of the click, each handler calls shown_ to get the archive the table
 * shows then.
 */
#include "app/AnalysisMenu.h"

#include "app/ResourcePicture.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "texts/StatisticsTexts.h"
#include "windows/ChartWindow.h"
#include "windows/StatisticsWindow.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

namespace {

QIcon Picture(const char* name)
{
    // The name picks the file, so "chart" becomes ":/tlm/menu/chart.png".
    return ResourcePicture(QStringLiteral(":/tlm/menu/%1.png").arg(QLatin1String(name)));
}

// A window of its own that goes when it is closed, or with the main window.
void ShowBeside(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

TAnalysisMenu::TAnalysisMenu(PlatformServices& services, QMenuBar* bar, QAction* before, TStringGrid& table,
                             std::function<const Archive&()> shown, QWidget* window)
    : QObject(window), services_(services), table_(table), shown_(std::move(shown)), window_(window)
{
    setObjectName(QStringLiteral("AnalysisMenu1"));
    Analysis1 = new QMenu(bar);
    Analysis1->setObjectName(QStringLiteral("Analysis1"));
    bar->insertMenu(before, Analysis1);
    Statistics1 = Analysis1->addAction(Picture("statistics"), QString());
    Statistics1->setObjectName(QStringLiteral("Statistics1"));
    Chart1 = Analysis1->addAction(Picture("chart"), QString());
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // The lambdas hand the action on as Sender, keeping the handlers' classic signature.
    connect(Statistics1, &QAction::triggered, this, [this] { Statistics1Click(Statistics1); });
    connect(Chart1, &QAction::triggered, this, [this] { Chart1Click(Chart1); });
}

void TAnalysisMenu::Statistics1Click(QObject*)
{
    // Each click builds a new window parented to window_; ShowBeside makes it delete itself when
    // it is closed.
    ShowBeside(new TStatisticsWindow(shown_(), table_.Data(), window_));
}

void TAnalysisMenu::Chart1Click(QObject*)
{
    // Unlike statistics, the chart gets the grid itself and the services, not just its data.
    ShowBeside(new TChartWindow(services_, table_, shown_(), window_));
}

void TAnalysisMenu::ApplyLanguage()
{
    Analysis1->setTitle(Tr(StatisticsTexts.AnalysisMenu));
    Statistics1->setText(Tr(StatisticsTexts.StatisticsItem));
    Chart1->setText(Tr(StatisticsTexts.ChartItem));
}
