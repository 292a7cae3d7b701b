#pragma once
// File dialogs kept as objects of the window that owns them, so the chosen name
// stays in FileName for the next show. Tests replace what Execute shows
// (PlatformServices::SetFileDialogHandler).

#include <QObject>
#include <QString>

#include <functional>

class PlatformServices;
class QWidget;

// TFileDialog — the toolkit's open and save dialogs (filter, file name,
// default extension, type-change event).
class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    // services: how the dialog shows (a test's script in place of the real
    // one), the question before a replace, the folder each kind last used.
    TFileDialog(Kind kind, PlatformServices& services, QObject* parent = nullptr);

    Kind DialogKind() const { return kind_; }
    // What the dialog was made with: the saves that go through it ask and
    // show their boxes there too.
    PlatformServices& Services() const { return services_; }
    // Execute shows the dialog and waits; true when the user chose a file,
    // whose full name is then in FileName.
    bool Execute(QWidget* owner = nullptr);

    QString Title;
    // Qt form: "Name (*.ext);;Other (*)".
    QString Filter;
    // 1 for the first entry of Filter, as the classic dialogs count.
    int FilterIndex = 1;
    QString FileName;
    // Without the dot; appended when the user types a name without extension
    // and the chosen file type names no single extension of its own.
    QString DefaultExt;
    // Asks before a save replaces an existing file (in our own box, in the
    // interface's language); a "no" shows the dialog again.
    bool OverwritePrompt = false;
    // Dialogs of one kind of file and services share the folder last used
    // within a run;
    // empty: the default extension, else the filter, names the kind.
    QString FileKind;
    // The folder a dialog starts in when its FileName names none: the last
    // one chosen for its kind of file in this run, or the empty text.
    QString StartFolder() const;
    // The extension a save gives a name typed without one, without the dot:
    // the chosen file type's when it names exactly one ("Book (*.xlsx)"), as
    // the desktops' own dialogs do, else DefaultExt.
    QString ChosenTypeExtension() const;

    // Called while the dialog is shown: another file type chosen, another file
    // selected.
    std::function<void()> OnTypeChange;
    std::function<void()> OnSelectionChange;

private:
    bool Choose(QWidget* owner);
    bool ShowDialog(QWidget* owner);
    QString KindKey() const;
    void RememberFolder() const;

    Kind kind_;
    PlatformServices& services_;
};
