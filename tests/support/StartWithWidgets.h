#pragma once
// Starts an operation the way a window does, on widgets a test puts together:
// the observer belongs to the first window among them (its caption window, or
// the window of the gauge, label or grid), so closing that window lets go
// of the worker as closing the real one does. Nothing at all: no observer,
// except the clock set's boxes, as the main window starts it.
// The outcomes and the tables given to writes are recorded for the tests
// that look at what an exchange handed over.

#include "link/ExchangeWorker.h"
#include "platform/StringGrid.h"
#include "tests/support/TestPort.h"
#include "windows/ExchangeWidgets.h"
#include "windows/ProgressWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <mutex>
#include <optional>
#include <vector>

class RecordingWidgets : public ExchangeWidgets {
public:
    using ExchangeWidgets::ExchangeWidgets;

    void OnOutcome(const Outcome& outcome) override
    {
        Recorded().Outcomes.push_back(outcome);
        ExchangeWidgets::OnOutcome(outcome);
    }
    void GiveMaterials(MaterialTableBytes& table, bool newGeneration) override
    {
        ExchangeWidgets::GiveMaterials(table, newGeneration);
        Recorded().GivenTable = table;
    }
};

// The main window's clock set: its outcome in a box.
class RecordingClockBoxes : public ClockSetBoxes {
public:
    using ClockSetBoxes::ClockSetBoxes;

    void OnOutcome(const Outcome& outcome) override
    {
        Recorded().Outcomes.push_back(outcome);
        ClockSetBoxes::OnOutcome(outcome);
    }
};

// lastRead: what a write builds on, as the materials window keeps it; by
// default the last materials read of the test. The boxes are services'.
inline BMTreadUSB* StartWithWidgets(PlatformServices& services, Operation operation, QProgressBar* gauge,
                                    QWidget* captionWindow, QLabel* label, TStringGrid* grid,
                                    std::optional<MaterialTableRead> lastRead = std::nullopt)
{
    QWidget* owner = captionWindow ? captionWindow
                     : gauge       ? gauge->window()
                     : label       ? label->window()
                     : grid        ? grid->window()
                                   : nullptr;
    RecordingWidgets* view = owner ? new RecordingWidgets(services, owner, gauge, captionWindow, label, grid) : nullptr;
    if (view)
        view->MaterialsLastRead = [lastRead](MaterialTableBytes& table, MaterialNameTable& names) {
            if (lastRead) {
                table = lastRead->Table;
                names = lastRead->Names;
                return;
            }
            if (const MaterialTableRead* read = LastOutcome<MaterialTableRead>())
                table = read->Table;
            names = TestPort().MaterialNames();
        };
    ExchangeObserver* observer = view;
    if (!view && operation == opSetClock)
        observer = new RecordingClockBoxes(services, QCoreApplication::instance()); // goes with the application
    BMTreadUSB* worker = TestPort().Start(operation, observer);
    if (worker)
        worker->SetUnattendedOutcome([&services](const Outcome& outcome) { ShowUnattendedOutcome(services, outcome); });
    if (auto* progress = qobject_cast<TForm2*>(captionWindow))
        progress->Follow(worker);
    return worker;
}
