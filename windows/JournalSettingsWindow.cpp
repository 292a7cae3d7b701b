/*
 * Runs the dialog that chooses where the journal is kept and whether each read is added to it,
 * writing both to JournalSettings only when OK succeeds. ParseJournalLocation checks the text. An
 * SQLite path is taken at once, while a PostgreSQL address must first pass a connection try.
 * StartTry runs ProbeJournal on a worker thread and numbers each try, so TryEnded acts only on the
 * try still current; StopTry and editing the text abandon it. tried_ holds the last address found
 * usable, and accept starts a try instead of saving when the text differs from it.
 */
#include "windows/JournalSettingsWindow.h"

#include "journal/JournalLocation.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "texts/Language.h"
#include "windows/HelpWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace {
const TextPair Title = {QStringLiteral("Настройки журнала"), QStringLiteral("Journal settings")};
const TextPair PlaceLabel = {QStringLiteral("Журнал:"), QStringLiteral("Journal:")};
const TextPair BrowseText = {QStringLiteral("Обзор…"), QStringLiteral("Browse…")};
const TextPair AddingText = {QStringLiteral("Добавлять в журнал каждое считывание архива и открытый проект"),
                             QStringLiteral("Add every archive read and opened project to the journal")};
const TextPair HintText = {
    QStringLiteral("Файл SQLite на этом компьютере или общая база лаборатории: postgresql://пользователь@сервер/база"
                   "?sslmode=require. Пароль программа не хранит: его берёт libpq из ~/.pgpass или файла служб."),
    QStringLiteral(
        "An SQLite file on this PC, or the laboratory's shared database: postgresql://user@server/database"
        "?sslmode=require. The program keeps no password: libpq takes it from ~/.pgpass or the service file.")};
const TextPair FileFilter = {QStringLiteral("Журнал SQLite (*.sqlite);;Все файлы (*)"),
                             QStringLiteral("SQLite journal (*.sqlite);;All Files (*)")};
const TextPair NotUtf8Text = {
    QStringLiteral("Имя файла журнала содержит байты не в кодировке UTF-8: база данных не может открыть его под "
                   "этим именем. Выберите или переименуйте файл."),
    QStringLiteral("The journal's file name holds bytes that are not UTF-8: the database cannot open it under that "
                   "name. Choose or rename the file.")};

const TextPair TryText = {QStringLiteral("Проверить"), QStringLiteral("Try")};
const TextPair StopText = {QStringLiteral("Прервать"), QStringLiteral("Stop")};
const TextPair TryingText = {QStringLiteral("Соединение с %1…"), QStringLiteral("Connecting to %1…")};
const TextPair Keep = {QStringLiteral("%1. Нажмите «OK», чтобы вести журнал там."),
                       QStringLiteral("%1. Press OK to keep the journal there.")};
const TextPair SqliteFound = {QStringLiteral("Файл SQLite на этом компьютере."),
                              QStringLiteral("An SQLite file on this PC.")};

// The longest a try waits for the server, and for each of its questions.
constexpr int kTrySeconds = 10;

// The database and the settings take a name as text, which keeps no byte
// that is no UTF-8: such a name would open or make another file.
bool KeptAsText(const QString& name)
{
    // A name is kept only when it has no replacement character and its file-name bytes equal its
    // UTF-8 encoding; any other name would be stored as a different one.
    return !name.contains(QChar::ReplacementCharacter) && FileNameBytes(name) == name.toUtf8();
}
} // namespace

TJournalSettingsWindow::TJournalSettingsWindow(PlatformServices& services, QWidget* parent)
    : QDialog(parent), services_(services)
{
    GiveHelpPage(this, services_, QStringLiteral("journal-settings.html"));
    setObjectName(QStringLiteral("JournalSettings"));
    setWindowTitle(Tr(Title));
    Place1 = new QLineEdit(this);
    Place1->setObjectName(QStringLiteral("Place1"));
    Place1->setMinimumWidth(420);
    const QString stored = JournalSettings::Location();
    // With nothing stored, the edit proposes the default journal path instead of staying empty.
    Place1->setText(stored.isEmpty() ? DefaultJournalPath() : stored);
    Browse1 = new QPushButton(Tr(BrowseText), this);
    Browse1->setObjectName(QStringLiteral("Browse1"));
    Adding1 = new QCheckBox(Tr(AddingText), this);
    Adding1->setObjectName(QStringLiteral("Adding1"));
    Adding1->setChecked(JournalSettings::Adding());
    Hint1 = new QLabel(Tr(HintText), this);
    Hint1->setWordWrap(true);
    Problem1 = new QLabel(this);
    Problem1->setObjectName(QStringLiteral("Problem1"));
    Problem1->setWordWrap(true);
    Problem1->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden until a problem is shown; a successful browse or a parsed try hides it again.
    Problem1->hide();

    auto* place = new QHBoxLayout;
    place->addWidget(Place1, 1);
    place->addWidget(Browse1);
    auto* form = new QFormLayout;
    // The label names the edit for a screen reader (a row of a layout gets no buddy).
    auto* placeLabel = new QLabel(Tr(PlaceLabel), this);
    placeLabel->setBuddy(Place1);
    form->addRow(placeLabel, place);
    Try1 = new QPushButton(Tr(TryText), this);
    Try1->setObjectName(QStringLiteral("Try1"));
    // Not auto-default, so the button does not become the dialog's default when it takes focus,
    // and Enter does not start a try.
    Try1->setAutoDefault(false);
    Found1 = new QLabel(this);
    Found1->setObjectName(QStringLiteral("Found1"));
    Found1->setWordWrap(true);
    Found1->hide();
    place->addWidget(Try1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so OK can be disabled while a try runs.
    Ok1 = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Hint1);
    layout->addWidget(Adding1);
    layout->addWidget(Found1);
    layout->addWidget(Problem1);
    layout->addWidget(buttons);

    connect(Browse1, &QPushButton::clicked, this, [this] { Browse1Click(); });
    connect(Try1, &QPushButton::clicked, this, &TJournalSettingsWindow::Try1Click);
    // An address changed is one not tried.
    connect(Place1, &QLineEdit::textEdited, this, [this] {
        tried_.clear();
        Found1->hide();
    });
    // These reach the overridden accept and reject, so OK runs the checks and Cancel abandons a
    // try.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TJournalSettingsWindow::Browse1Click()
{
    // A PostgreSQL address is no file, so the dialog starts at the default path; any other text is
    // its own starting point.
    const QString start = Place1->text().startsWith(QLatin1String("postgres")) ? DefaultJournalPath() : Place1->text();
    TFileDialog dialog(TFileDialog::Kind::Save, services_);
    dialog.Title = Tr(Title);
    dialog.Filter = Tr(FileFilter);
    dialog.FileName = start;
    if (!dialog.Execute(this))
        return;
    // A chosen name that would not survive as text is refused, and the edit keeps its old text.
    if (!KeptAsText(dialog.FileName)) {
        ShowProblem(Tr(NotUtf8Text));
        return;
    }
    Place1->setText(dialog.FileName);
    Problem1->hide();
}

void TJournalSettingsWindow::ShowProblem(const QString& problem)
{
    Problem1->setText(problem);
    Problem1->show();
}

void TJournalSettingsWindow::accept()
{
    JournalLocation location;
    QString problem;
    // The trimmed text is parsed first; a parse error is shown and the dialog stays open.
    if (!ParseJournalLocation(Place1->text().trimmed(), location, problem)) {
        ShowProblem(problem);
        return;
    }
    if (!KeptAsText(Place1->text())) {
        ShowProblem(Tr(NotUtf8Text));
        return;
    }
    // OK does nothing while a try is running.
    if (Trying())
        return;
    // A PostgreSQL address other than the last one found usable is tried instead of saved; the
    // result then asks for OK again.
    if (location.Kind == JournalKind::Postgres && tried_ != Place1->text().trimmed()) {
        StartTry(Place1->text().trimmed());
        return;
    }
    // Both settings are written only here, after every check has passed.
    JournalSettings::SetLocation(Place1->text().trimmed());
    JournalSettings::SetAdding(Adding1->isChecked());
    QDialog::accept();
}

void TJournalSettingsWindow::reject()
{
    // Cancelling abandons a running try, so its late result is ignored.
    StopTry();
    QDialog::reject();
}

void TJournalSettingsWindow::Try1Click()
{
    if (Trying())
        StopTry();
    else
        StartTry(Place1->text().trimmed());
}

bool TJournalSettingsWindow::StartTry(const QString& text)
{
    JournalLocation location;
    QString problem;
    if (!ParseJournalLocation(text, location, problem)) {
        ShowProblem(problem);
        return false;
    }
    Problem1->hide();
    // An SQLite file needs no connection: it is reported at once, and tried_ stays as it was.
    if (location.Kind != JournalKind::Postgres) {
        Found1->setText(Tr(SqliteFound));
        Found1->show();
        return true;
    }
    // tries_ only grows, so each try has its own number; TryEnded and StopTry set trying_ back to
    // 0.
    trying_ = ++tries_;
    Found1->setText(Tr(TryingText).arg(location.Describe()));
    Found1->show();
    Try1->setText(Tr(StopText));
    Ok1->setEnabled(false);
    // The thread holds nothing of the window: a result that comes after the
    // window went, or after the try was abandoned, is left aside.
    auto result = std::make_shared<JournalProbe>();
    // The thread captures only the shared result and a copy of the location; the result lives on
    // as long as the finished handler holds it.
    QThread* thread = QThread::create([result, location] { *result = ProbeJournal(location, kTrySeconds); });
    const int number = trying_;
    // The thread object deletes itself once finished, whether or not the window still exists.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The window is the context, so the handler runs in its thread and is dropped if the window is
    // destroyed first; number tells the current try apart from one stopped or started over.
    connect(thread, &QThread::finished, this, [this, result, location, text, number] {
        if (number == trying_)
            TryEnded(*result, location, text);
    });
    thread->start();
    return true;
}

void TJournalSettingsWindow::TryEnded(const JournalProbe& probe, const JournalLocation& location, const QString& text)
{
    // Clearing trying_ ends the try before any text changes.
    trying_ = 0;
    probe_ = probe;
    Try1->setText(Tr(TryText));
    Ok1->setEnabled(true);
    // An unusable probe hides the found text and shows why; a usable one records the address in
    // tried_, so the next OK saves it.
    if (!ProbeUsable(probe)) {
        Found1->hide();
        ShowProblem(ProbeText(probe, location));
    } else {
        tried_ = text;
        Found1->setText(Tr(Keep).arg(ProbeText(probe, location)));
        Found1->show();
    }
    // Tried is emitted after every try that finishes while still current, usable or not.
    emit Tried();
}

void TJournalSettingsWindow::StopTry()
{
    if (!Trying())
        return;
    // Only the number is cleared: the thread runs on until ProbeJournal returns, and its finished
    // handler then sees another number and does nothing.
    trying_ = 0;
    Try1->setText(Tr(TryText));
    Ok1->setEnabled(true);
    Found1->hide();
}
