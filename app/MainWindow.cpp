#include "app/MainWindow.h"

#include "app/AnalysisMenu.h"
#include "app/ArchiveStatusLine.h"
#include "app/JournalMenu.h"
#include "app/ResourcePicture.h"
#include "app/StartOptions.h"
#include "app/UnsavedArchive.h"
#include "journal/JournalChanges.h"
#include "link/ExchangeWorker.h"
#include "output/clipboard/ClipboardCopy.h"
#include "output/csv/CsvSaveDialog.h"
#include "output/csv/CsvText.h"
#include "output/report/ReportForm.h"
#include "output/spreadsheet/SpreadsheetExportDialog.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "platform/QtTranslations.h"
#include "platform/ScreenPlacement.h"
#include "platform/Shell.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "tables/ArchiveSort.h"
#include "tables/ArchiveTable.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"
#include "windows/AboutBox.h"
#include "windows/ExchangeWidgets.h"
#include "windows/HelpWindow.h"
#include "windows/JournalActions.h"
#include "windows/MaterialsWindow.h"
#include "windows/ProgressWindow.h"
#include "windows/ScreenshotWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The window's client area as laid out; controls keep their anchors to it.
constexpr QSize kClientSize(684, 212);
// The status line under it, as high as a row of the table.
constexpr int kStatusLineHeight = 20;

const TextPair kHelpMissing = {
    QStringLiteral("Файл справки \"%1\" не найден. Он ищется в папках:\n%2"),
    QStringLiteral("The help file \"%1\" was not found. It is looked for in these folders:\n%2")};
const TextPair kHelpNotOpened = {QStringLiteral("Не удалось открыть файл справки \"%1\"."),
                                 QStringLiteral("The help file \"%1\" could not be opened.")};
const QString kHelpFile = QStringLiteral("TLM11.chm");
const QString kProjectFilter = QStringLiteral("TLM 1.1 (*.tl);;All Files (*)");

// Anchors of the classic forms: an edge anchored keeps its distance to the same
// edge of the container; with neither edge of a direction anchored, the
// control's centre keeps its relative place.
enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class AnchorKeeper : public QObject {
public:
    AnchorKeeper(QWidget* container, QSize designSize) : QObject(container), designSize_(designSize)
    {
        container->installEventFilter(this);
    }

    void Add(QWidget* control, QRect designRect, int anchors) { rules_.push_back({control, designRect, anchors}); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            Place(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

private:
    struct Rule {
        QWidget* control;
        QRect design;
        int anchors;
    };

    static void Axis(int anchors, int nearFlag, int farFlag, int pos, int length, int designExtent, int extent,
                     int& newPos, int& newLength)
    {
        const int farGap = designExtent - (pos + length);
        const bool nearSet = anchors & nearFlag;
        const bool farSet = anchors & farFlag;
        newLength = length;
        if (nearSet && farSet) {
            newPos = pos;
            newLength = std::max(0, extent - farGap - pos);
        } else if (farSet) {
            newPos = extent - farGap - length;
        } else if (nearSet) {
            newPos = pos;
        } else {
            const double centre = (pos + length / 2.0) * extent / designExtent;
            newPos = static_cast<int>(centre - length / 2.0 + 0.5);
        }
    }

    void Place(QSize size) const
    {
        for (const Rule& rule : rules_) {
            int x, w, y, h;
            Axis(rule.anchors, akLeft, akRight, rule.design.x(), rule.design.width(), designSize_.width(), size.width(),
                 x, w);
            Axis(rule.anchors, akTop, akBottom, rule.design.y(), rule.design.height(), designSize_.height(),
                 size.height(), y, h);
            rule.control->setGeometry(x, y, w, h);
        }
    }

    QSize designSize_;
    std::vector<Rule> rules_;
};

// Key preview: the window sees every key pressed in it before the control
// that has the focus.
class KeyPreview : public QObject {
public:
    explicit KeyPreview(TForm1* form) : QObject(form), form_(form) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key travels from the focused control up to its parents; it is seen
        // once, where it starts.
        if (!widget || widget->window() != form_ ||
            widget != (QApplication::focusWidget() ? QApplication::focusWidget() : form_))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        int code = key->key();
        form_->FormKeyDown(form_, code, key->modifiers());
        return code == 0;
    }

private:
    TForm1* form_;
};

// The window opens where it was laid out when that place is on the screen it
// opens on; a smaller screen, or one scaled up, gets it moved onto it. Looked
// at again once the window manager has given the window its frame.
class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            Fit();
            QTimer::singleShot(0, this, &ScreenFit::Fit);
        }
        return false;
    }

private:
    void Fit()
    {
        QScreen* screen = window_->screen();
        if (!screen)
            return;
        const QRect frame = window_->frameGeometry();
        const QRect placed = FrameOnScreen(frame, screen->availableGeometry());
        if (placed == frame)
            return;
        window_->resize(window_->size() - (frame.size() - placed.size()));
        window_->move(placed.topLeft());
    }

    QWidget* window_;
    bool shown_ = false;
};

// The project file among dropped files: one local ".tl" file, or none.
QString DroppedProject(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return QString();
    // The name's own bytes, also where they are no UTF-8.
    const QString file = LocalFileNameOf(url);
    if (QFileInfo(file).suffix().compare(QLatin1String("tl"), Qt::CaseInsensitive))
        return QString();
    return file;
}

// A project file dropped on the window opens as "Open Project" opens the
// chosen one; anything else is refused at the door.
class ProjectDrop : public QObject {
public:
    ProjectDrop(QWidget* window, std::function<void(const QString&)> open) : QObject(window), open_(std::move(open))
    {
        window->setAcceptDrops(true);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (DroppedProject(drag->mimeData()).isEmpty())
                drag->ignore();
            else
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = DroppedProject(drop->mimeData());
            if (file.isEmpty())
                return true;
            drop->acceptProposedAction();
            // After the drop has ended: an error box must not hold the
            // desktop's drag in its loop.
            QTimer::singleShot(0, this, [this, file] { open_(file); });
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<void(const QString&)> open_;
};

// The menu pictures in the order of the image list's indexes, each named for
// the command it stands beside.
constexpr const char* kMenuPictures[] = {"save-to-excel", "create-project", "open-project",   "print",
                                         "exit",          "copy-table",     "copy-selection", "screenshot",
                                         "russian",       "english",        "help",           "about"};

QIcon Picture(const char* name)
{
    return ResourcePicture(QStringLiteral(":/tlm/menu/%1.png").arg(QLatin1String(name)));
}

} // namespace

static void InitResources()
{
    Q_INIT_RESOURCE(tlm);
}

TForm1::TForm1(PlatformServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services), archive_(std::make_shared<const Archive>())
{
    InitResources();
    meterPort_.SetWait(services_.ExchangeWait());
    CreateComponents();
    CreateMenu();
    SetUpArchiveTable();
    SetUpDialogs();
    ConnectHandlers();
    CreateAnalysis();
    CommandLine = ProjectArguments(QCoreApplication::arguments().mid(1));
    FormCreate(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateComponents()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(ResourcePicture(QStringLiteral(":/tlm/tlm.png")));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    Button1 = new QPushButton(client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(client);
    Button2->setObjectName(QStringLiteral("Button2"));
    StringGrid1 = new TStringGrid(client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    SpeedButton1 = new QToolButton(client);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(ResourcePicture(QStringLiteral(":/tlm/clock.png")));
    SpeedButton1->setIconSize(QSize(16, 16));
    // Reached with Tab like the buttons, not taking the focus from a click.
    SpeedButton1->setFocusPolicy(Qt::TabFocus);
    // Tab goes as the controls lie on screen: the buttons left to right (the
    // clock between the two), then the table above them.
    setTabOrder(Button1, SpeedButton1);
    setTabOrder(SpeedButton1, Button2);
    setTabOrder(Button2, StringGrid1);

    auto* anchors = new AnchorKeeper(client, kClientSize);
    anchors->Add(StringGrid1, QRect(0, 0, 684, 163), akLeft | akTop | akRight | akBottom);
    anchors->Add(Button1, QRect(52, 175, 138, 25), akBottom);
    anchors->Add(Button2, QRect(489, 175, 139, 26), akBottom);
    anchors->Add(SpeedButton1, QRect(339, 176, 23, 23), akBottom);

    ImageList1 = new TImageList(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    for (const char* name : kMenuPictures)
        ImageList1->Add(Picture(name));

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    Action1 = new QAction(ActionList1);
    Action1->setObjectName(QStringLiteral("Action1"));

    // The layout was drawn for an 8-point sans serif of 11 pixels.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setMinimumWidth(400);
    move(289, 132);
    new ScreenFit(this);
}

QAction* TForm1::AddMenuItem(QMenu* menu, const char* name, int picture)
{
    QAction* item = menu->addAction(QString());
    item->setObjectName(QLatin1String(name));
    if (picture >= 0)
        item->setIcon(ImageList1->Icon(picture));
    return item;
}

void TForm1::CreateMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QString());
    File1->setObjectName(QStringLiteral("File1"));
    Save1 = AddMenuItem(File1, "Save1", 0);
    SaveCsv1 = AddMenuItem(File1, "SaveCsv1", -1);
    N1 = AddMenuItem(File1, "N1", 1);
    N2 = AddMenuItem(File1, "N2", 2);
    N9 = File1->addSeparator();
    N9->setObjectName(QStringLiteral("N9"));
    Print1 = AddMenuItem(File1, "Print1", 3);
    N8 = File1->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    Exit1 = AddMenuItem(File1, "Exit1", 4);

    Edit1 = MainMenu1->addMenu(QString());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Copy1 = AddMenuItem(Edit1, "Copy1", 5);
    Copy2 = AddMenuItem(Edit1, "Copy2", 6);
    Copy3 = AddMenuItem(Edit1, "Copy3", 7);

    Language1 = MainMenu1->addMenu(kLanguageMenu);
    Language1->setObjectName(QStringLiteral("Language1"));
    Lang0 = AddMenuItem(Language1, "Lang0", 8);
    Lang0->setText(kRussianItem);
    Lang0->setCheckable(true);
    Lang1 = AddMenuItem(Language1, "Lang1", 9);
    Lang1->setText(kEnglishItem);
    Lang1->setCheckable(true);

    Help1 = MainMenu1->addMenu(QString());
    Help1->setObjectName(QStringLiteral("Help1"));
    Contents1 = AddMenuItem(Help1, "Contents1", 10);
    About1 = AddMenuItem(Help1, "About1", 11);

    SetShortcuts();

    // Client size as laid out, under the menu bar.
    resize(kClientSize.width(), kClientSize.height() + MainMenu1->sizeHint().height());
}

void TForm1::SetShortcuts()
{
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The table answers Ctrl+C itself and the key preview F1: these items
    // only show their keys, which act on them only while their menu is open.
    const std::pair<QAction*, QKeySequence> shownOnly[] = {{Copy2, QKeySequence(Qt::CTRL | Qt::Key_C)},
                                                           {Contents1, QKeySequence(Qt::Key_F1)}};
    for (const auto& [item, key] : shownOnly) {
        item->setShortcut(key);
        item->setShortcutContext(Qt::WidgetShortcut);
    }
}

void TForm1::SetUpArchiveTable()
{
    GridData& grid = StringGrid1->Data();
    grid.SetColCount(6);
    grid.SetRowCount(9);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetDefaultColWidth(40);
    grid.SetDefaultRowHeight(20);
    const int widths[] = {40, 99, 146, 123, 107, 111};
    for (int col = 0; col < 6; ++col)
        grid.SetColWidth(col, widths[col]);
    StringGrid1->SetGridLines(true);
    StringGrid1->SetRangeSelect(true);
    StringGrid1->SetColSizing(true);
    StringGrid1->SetRowSizing(true);
    StringGrid1->SetEditing(false);
    // Tab goes on to the buttons; Ctrl+Tab moves from cell to cell.
    StringGrid1->SetTabMovesCell(false);
    StringGrid1->FlushChanges();
}

void TForm1::SetUpDialogs()
{
    SaveDialog1 = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog2 = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    SaveDialog2->setObjectName(QStringLiteral("SaveDialog2"));
    SaveDialog2->Filter = kProjectFilter;
    SaveDialog2->FileName = QStringLiteral("Arhive.tl");
    SaveDialog2->DefaultExt = QStringLiteral("tl");
    // Replacing a project is asked first: a slip of the mouse in the dialog
    // would otherwise destroy one.
    SaveDialog2->OverwritePrompt = true;
    SaveDialog2->FileKind = QStringLiteral("tl");
    SaveDialog3 = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    SaveDialog3->setObjectName(QStringLiteral("SaveDialog3"));
    OpenDialog1 = new TFileDialog(TFileDialog::Kind::Open, services_, this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->Filter = kProjectFilter;
    OpenDialog1->FileKind = QStringLiteral("tl");
}

void TForm1::ConnectHandlers()
{
    auto on = [this](QAction* item, void (TForm1::*handler)(QObject*)) {
        connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
    };
    on(Save1, &TForm1::Save1Click);
    on(N1, &TForm1::N1Click);
    on(SaveCsv1, &TForm1::SaveCsv1Click);
    on(Print1, &TForm1::Print1Click);
    on(Exit1, &TForm1::Exit1Click);
    on(Copy1, &TForm1::Copy1Click);
    on(Copy2, &TForm1::Copy2Click);
    on(Copy3, &TForm1::Copy3Click);
    on(Lang0, &TForm1::Lang0Click);
    on(Lang1, &TForm1::Lang1Click);
    on(Contents1, &TForm1::Contents1Click);
    on(About1, &TForm1::About1Click);
    on(Action1, &TForm1::Action1Execute);
    connect(N2, &QAction::triggered, Action1, &QAction::trigger);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    SaveDialog1->OnTypeChange = [this] { SaveDialog1TypeChange(SaveDialog1); };
    SaveDialog1->OnSelectionChange = [this] { SaveDialog1SelectionChange(SaveDialog1); };
    StringGrid1->OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        StringGrid1MouseUp(StringGrid1, button, shift, x, y);
    };
    StringGrid1->OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        StringGrid1KeyDown(StringGrid1, key, shift);
    };
    new KeyPreview(this);
    new ProjectDrop(this, [this](const QString& file) {
        if (MayReplaceArchive())
            OpenProject(file);
    });
}

// The menu goes after Edit; the status line, one row high, below the client
// area, which keeps its laid-out size.
void TForm1::CreateAnalysis()
{
    const auto shown = [this]() -> const Archive& { return *archive_; };
    AnalysisMenu1 = new TAnalysisMenu(services_, MainMenu1, Language1->menuAction(), *StringGrid1, shown, this);
    StatusLine1 = new TArchiveStatusLine(*StringGrid1, shown, this);
    statusBar()->addWidget(StatusLine1, 1);
    JournalChanges1 = new JournalChanges(this);
    JournalMenu1 = new TJournalMenu(services_, MainMenu1, Language1->menuAction(), statusBar(), JournalChanges1, this);
    connect(JournalMenu1, &TJournalMenu::ArchiveTableChosen, this, &TForm1::OpenJournalTable);
    statusBar()->setFixedHeight(kStatusLineHeight);
    resize(width(), height() + kStatusLineHeight);
}

// ---------------------------------------------------------------------------
// Handlers

void TForm1::Lang0Click(QObject*)
{
    ApplyLanguage(0);
}

void TForm1::Lang1Click(QObject*)
{
    ApplyLanguage(1);
}

void TForm1::About1Click(QObject*)
{
    // A new window each time, centred on this one and gone once it closes.
    TAboutBox aboutBox(services_, this);
    aboutBox.exec();
}

void TForm1::Button1Click(QObject*)
{
    // One exchange at a time, whichever window would start the next.
    if (RefuseSecondExchange(services_, meterPort_) || !MayReplaceArchive())
        return;
    // A new progress window for every read; the read's outcome closes it,
    // the user may close it at any time, and the read ends with it.
    TForm2 progress(this);
    auto* view = new ExchangeWidgets(services_, &progress, progress.CGauge1, &progress, progress.Label1, StringGrid1);
    // The table read from the meter is no project file's any more; beside it
    // the typed archive of the same read.
    view->OnArchiveTaken = [this](const ArchiveRead& read) {
        archive_ = std::make_shared<const Archive>(ArchiveOfRead(read, QDateTime::currentDateTime()));
        ShowProjectName(QString());
        StartNewTable();
        archiveUnsaved_ = true;
        JournalMenu1->Add(archive_);
    };
    progress.Follow(meterPort_.Start(opReadArchive, view));
    progress.exec();
}

void TForm1::FormCreate(QObject*)
{
    ApplyLanguage(0);
}

void TForm1::Button2Click(QObject*)
{
    if (RefuseSecondExchange(services_, meterPort_))
        return;
    TForm3 materials(services_, this, &meterPort_);
    // Started through the window, so it knows its worker: "Load into the
    // device" stays disabled during the first read and closing stops it.
    materials.StartExchange(opReadMaterials);
    materials.exec();
}

void TForm1::StringGrid1MouseUp(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    // The release that ends widening a column is no click on its header.
    if (Button != Qt::LeftButton || StringGrid1->SizingEnded())
        return;
    int col = -1;
    int row = -1;
    StringGrid1->MouseToCell(X, Y, col, row);
    GridData& table = StringGrid1->Data();
    if (row < 0 || row >= table.FixedRows() || col < 0)
        return;
    FlipSortDirection();
    if (ArchiveIsEmpty(table))
        return;
    SortByColumn(table, col, SortDirection);
    StringGrid1->SetSortIndicator(col, SortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TForm1::StringGrid1DrawCell(QObject*, int, int, const QRect&)
{}

void TForm1::Save1Click(QObject*)
{
    SaveArchiveToExcel(*SaveDialog1, StringGrid1->Data());
}

void TForm1::SaveCsv1Click(QObject*)
{
    SaveArchiveToCsv(*SaveDialog3, StringGrid1->Data());
}

void TForm1::Print1Click(QObject*)
{
    PrintArchiveReport(StringGrid1->Data(), this);
}

void TForm1::SaveDialog1SelectionChange(QObject*)
{}

void TForm1::Exit1Click(QObject*)
{
    close();
}

void TForm1::Copy1Click(QObject*)
{
    ACopyTableExecute(Copy1);
}

void TForm1::Copy2Click(QObject*)
{
    ACopyBlockTableExecute(Copy2);
}

void TForm1::ACopyBlockTableExecute(QObject*)
{
    ::ACopyBlockTableExecute(services_, StringGrid1->Data());
}

void TForm1::ACopyTableExecute(QObject*)
{
    ::ACopyTableExecute(services_, StringGrid1->Data());
}

// The table view's own Ctrl+C runs after this hook and would leave the current
// cell alone on the clipboard, so the copy is queued behind it.
void TForm1::StringGrid1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift)
{
    if (!IsTableCopyKey(Key, Shift))
        return;
    QTimer::singleShot(0, this,
                       [this, key = Key, Shift] { ::StringGrid1KeyDown(services_, StringGrid1->Data(), key, Shift); });
}

void TForm1::SaveDialog1TypeChange(QObject*)
{
    ExportDialogTypeChanged(*SaveDialog1);
}

void TForm1::Copy3Click(QObject*)
{
    TForm5 screenshot(services_, this, &meterPort_);
    screenshot.exec();
}

void TForm1::Contents1Click(QObject*)
{
    OpenHelp();
}

void TForm1::FormKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key != Qt::Key_F1)
        return;
    OpenHelp();
    // Handled here: passed on, it would come back to this window once the
    // focus has left with the box and show the box again.
    Key = 0;
}

void TForm1::N1Click(QObject*)
{
    SaveProjectAs();
}

bool TForm1::SaveProjectAs()
{
    if (!projectFileName_.isEmpty())
        SaveDialog2->FileName = projectFileName_;
    if (!SaveDialog2->Execute(this))
        return false;
    const GridData& table = StringGrid1->Data();
    if (ArchiveIsEmpty(table)) {
        services_.MessageBox(Tr(MainTexts.ArchiveNotRead), Tr(MainTexts.Error), MessageIcon::Error);
        return false;
    }
    const ReplacementConsent consent(services_, SaveDialog2->FileName);
    if (consent.Refused())
        return false;
    try {
        SaveProject(table, SaveDialog2->FileName, consent.Allowed());
        ShowProjectName(SaveDialog2->FileName);
        archiveUnsaved_ = false;
        return true;
    } catch (const ProjectFileError& error) {
        services_.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
        return false;
    }
}

bool TForm1::MayReplaceArchive()
{
    if (!archiveUnsaved_ || ArchiveIsEmpty(StringGrid1->Data()))
        return true;
    switch (AskAboutUnsavedArchive(services_)) {
    case UnsavedArchiveChoice::Save:
        return SaveProjectAs();
    case UnsavedArchiveChoice::Discard:
        return true;
    case UnsavedArchiveChoice::Cancel:
        break;
    }
    return false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!MayReplaceArchive()) {
        event->ignore();
        return;
    }
    // Once let go, a later close (the session's end) does not ask again.
    archiveUnsaved_ = false;
    // An addition to the journal under way ends whole before the program does.
    JournalMenu1->FinishAdding();
    // A window of its own would keep the program running.
    JournalMenu1->CloseWindow();
    QMainWindow::closeEvent(event);
}

void TForm1::StartNewTable()
{
    StringGrid1->FlushChanges();
    StringGrid1->SelectCells(GridRect{1, 1, 1, 1});
    StringGrid1->SetSortIndicator(-1, Qt::AscendingOrder);
    StringGrid1->FitColumnToTexts(1);
}

void TForm1::Action1Execute(QObject* Sender)
{
    if (Sender) {
        if (!MayReplaceArchive() || !OpenDialog1->Execute(this))
            return;
    } else {
        OpenDialog1->FileName = CommandLine.join(QLatin1Char(' '));
    }
    OpenProject(OpenDialog1->FileName);
}

void TForm1::OpenProject(const QString& fileName)
{
    OpenDialog1->FileName = fileName;
    try {
        archive_ = std::make_shared<const Archive>(LoadProjectArchive(StringGrid1->Data(), fileName));
        ShowProjectName(fileName);
        StartNewTable();
        archiveUnsaved_ = false;
        JournalMenu1->Add(archive_);
    } catch (const ProjectFileError& error) {
        services_.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
    }
}

void TForm1::OpenJournalTable(const GridData& table, const Archive& archive)
{
    if (MayReplaceArchive())
        ShowArchiveTable(table, archive);
}

void TForm1::ShowArchiveTable(const GridData& table, const Archive& archive)
{
    CopyCells(table, StringGrid1->Data());
    archive_ = std::make_shared<const Archive>(archive);
    ShowProjectName({});
    StartNewTable();
    archiveUnsaved_ = false;
}

void TForm1::ShowProjectName(const QString& fileName)
{
    projectFileName_ = fileName;
    setWindowTitle(Caption());
}

QString TForm1::Caption() const
{
    if (projectFileName_.isEmpty())
        return Tr(MainTexts.Caption);
    return Tr(MainTexts.Caption) + QStringLiteral(" — ") + QFileInfo(projectFileName_).fileName();
}

void TForm1::SpeedButton1Click(QObject*)
{
    if (RefuseSecondExchange(services_, meterPort_))
        return;
    // No window: the outcome comes as a box; the worker frees itself.
    meterPort_.Start(opSetClock, new ClockSetBoxes(services_, this));
}

// ---------------------------------------------------------------------------

void TForm1::ApplyLanguage(int k)
{
    Lang = static_cast<std::int8_t>(k);
    qtTranslations_.Use(k == 0);
    QAction* chosen = k == 0 ? Lang0 : Lang1;
    QAction* other = k == 0 ? Lang1 : Lang0;
    chosen->setChecked(true);
    other->setChecked(!chosen->isChecked());

    setWindowTitle(Caption());
    File1->setTitle(Tr(MainTexts.File));
    Save1->setText(Tr(MainTexts.SaveToExcel));
    SaveCsv1->setText(Tr(kSaveAsCsvText));
    N1->setText(Tr(MainTexts.CreateProject));
    N2->setText(Tr(MainTexts.OpenProject));
    Print1->setText(Tr(MainTexts.Print));
    Exit1->setText(Tr(MainTexts.Exit));
    Edit1->setTitle(Tr(MainTexts.Edit));
    Copy1->setText(Tr(MainTexts.CopyTable));
    Copy2->setText(Tr(MainTexts.CopySelection));
    Copy3->setText(Tr(MainTexts.Screenshot));
    Help1->setTitle(Tr(MainTexts.Help));
    Contents1->setText(Tr(MainTexts.Contents));
    About1->setText(Tr(MainTexts.About));

    Button1->setText(Tr(MainTexts.ReadArchive));
    Button2->setText(Tr(MainTexts.MaterialsSettings));

    const QStringList headers = ArchiveHeaders(meterPort_.NewGeneration());
    for (int col = 0; col < headers.size(); ++col)
        StringGrid1->Data().SetCell(col, 0, headers.at(col));

    SpeedButton1->setToolTip(Tr(MainTexts.ClockHint));
    // A picture alone says nothing to a screen reader; nor does a table.
    SpeedButton1->setAccessibleName(Tr(MainTexts.ClockHint));
    StringGrid1->setAccessibleName(Tr(MainTexts.ArchiveTitle).trimmed());

    AnalysisMenu1->ApplyLanguage();
    StatusLine1->ApplyLanguage();
    JournalMenu1->ApplyLanguage();
}

THelpWindow* TForm1::HelpWindow() const
{
    return help_;
}

// The meter's own help file where the user has put it, else the program's own
// pages in the interface's language.
void TForm1::OpenHelp()
{
    const QString path = FindDataFile(kHelpFile);
    if (path.isEmpty() && THelpWindow::ShowHelp(help_, services_, this))
        return;
    if (path.isEmpty()) {
        services_.MessageBox(Tr(kHelpMissing).arg(kHelpFile, DataFolders().join(QLatin1Char('\n'))),
                             Tr(MainTexts.Error), MessageIcon::Error);
        return;
    }
    if (!services_.ShellOpen(QUrl::fromLocalFile(path)))
        services_.MessageBox(Tr(kHelpNotOpened).arg(path), Tr(MainTexts.Error), MessageIcon::Error);
}
