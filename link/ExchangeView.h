#pragma once
// What an exchange shows and hands over: the window that starts an operation
// gives the worker a view, and the worker calls it only on the UI thread,
// through its synchronous call. A view shows what its window has (a gauge, a
// caption, a status label) and takes or gives the results its window keeps
// (the archive table, the materials grid); whatever it lacks it ignores.
// The view belongs to its window: once it is destroyed, its worker is
// detached and touches nothing of that window again.

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

// The records an archive read brought: count records of 28 bytes (nullptr
// when they could not be held), and for each whether it did not arrive whole.
struct ArchiveRead {
    const std::uint8_t* Records = nullptr;
    std::uint32_t Count = 0;
    const std::vector<bool>* Missing = nullptr;
    bool NewGeneration = false;
};

class ExchangeView : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The gauge, 0..100.
    virtual void ShowProgress(int percent) { (void)percent; }
    virtual void HideProgress() {}
    // The status label; an empty text clears it.
    virtual void ShowStatus(const QString& text) { (void)text; }
    // The caption of the window that shows the step, and its closing.
    virtual void ShowCaption(const QString& text) { (void)text; }
    virtual void CloseWindow() {}

    // Results: the archive table after a read; the materials grid reshaped
    // for a new meter, filled from the table read, or read back into the
    // table to write.
    virtual void TakeArchive(const ArchiveRead& read) { (void)read; }
    virtual void ShapeForNewMaterials() {}
    virtual void TakeMaterials(const std::uint8_t* table, bool newGeneration)
    {
        (void)table;
        (void)newGeneration;
    }
    virtual void GiveMaterials(std::uint8_t* table, bool newGeneration)
    {
        (void)table;
        (void)newGeneration;
    }
};
