/*
 * Runs the material settings dialog: a five-column grid of the meter's material table, checked
 * cell by cell and key by key as it is edited, and a button that writes it to the meter through a
 * worker the port starts. Each read or write that hands over a table records the grid's cells as
 * the meter's copy, so a later close can compare them and ask Write / Discard / Cancel when they
 * differ. The worker reports through ExchangeWidgets bound to this window's gauge, label and grid.
 * "Load into the device" stays disabled while that worker exists, and closing or destroying the
 * window detaches a running worker instead of waiting for it.
 */
#include "windows/MaterialsWindow.h"

#include "link/ExchangeWorker.h"
#include "link/MeterPort.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/MaterialCells.h"
#include "texts/Plural.h"
#include "windows/ExchangeWidgets.h"
#include "windows/HelpWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

// Filled by position, so each pair lands in the TMaterialTexts field declared in the same place;
// Tr turns a pair into the text shown.
const TMaterialTexts MaterialTexts{
    {QStringLiteral("Материал"), QStringLiteral("Material")},
    {QStringLiteral("Минимум диапазона, Вт/(м*К)"), QStringLiteral("Range minimum, W/(m*K)")},
    {QStringLiteral("Максимум диапазона, Вт/(м*К)"), QStringLiteral("Range maximum, W/(m*K)")},
    {QStringLiteral("Мощность нагрева, Вт"), QStringLiteral("Capacity of heating, W")},
    {QStringLiteral("Диапазон измерений прибора от 0.01 Вт/(м*К) до 2.0 Вт/(м*К)"),
     QStringLiteral("Range of measurements of the device from 0.01 W/(m*K) to 2.0 W/(m*K)")},
    {QStringLiteral("Нижняя граница измерений должна быть меньше верхней"),
     QStringLiteral("The under range of measurements should be less upper range")},
    {QStringLiteral("Вводить только цифры!"), QStringLiteral("To enter only figures!")},
    {QStringLiteral("Загрузить в прибор"), QStringLiteral("Load into the device")},
    {QStringLiteral("Настройка Материалов"), QStringLiteral("Material Settings")},
};

namespace {

// The status label has a row of its own below the button, two lines high, so
// no status or reason is cut; the grid keeps its laid-out 406 x 372.
constexpr int kStatusHeight = 30;
// At this size resizeEvent gives the grid 409 − 3 = 406 by 453 − 81 = 372, the laid-out size the
// comment above keeps.
const QSize kClientSize{409, 423 + kStatusHeight};
// One width for each of the five columns the constructor makes; the fixed number column takes the
// first.
constexpr int kColumnWidths[] = {20, 94, 253, 273, 157};
constexpr int kGaugeHeight = 7;
const QSize kButtonSize{234, 25};
// Room below the grid for the gauge, the button and the status label.
constexpr int kBelowGrid = 51 + kStatusHeight;
constexpr int kGridRightMargin = 3;

// %1 receives the characters KeepStorableName dropped from a typed name.
const TextPair kNameLeftOut{
    QStringLiteral("Символы \"%1\" не сохранятся в приборе: он хранит только символы кодировки Windows-1251."),
    QStringLiteral("The device cannot keep \"%1\": it stores only characters of the Windows-1251 code page.")};
// After "не более" Russian takes the genitive.
const CountedText kNameCut{QStringLiteral("Название обрезано: прибор хранит не более %1 символа."),
                           QStringLiteral("Название обрезано: прибор хранит не более %1 символов."),
                           QStringLiteral("Название обрезано: прибор хранит не более %1 символов."),
                           QStringLiteral("The name was cut: the device keeps at most %1 character."),
                           QStringLiteral("The name was cut: the device keeps at most %1 characters.")};
const TextPair kUnwrittenText{
    QStringLiteral("Изменения таблицы материалов не записаны в прибор.\nЗаписать их?"),
    QStringLiteral("The changes to the material table have not been written to the device.\nWrite them?")};
// The order of these three buttons in MayClose gives the answers it switches on: 0 writes, 1
// discards, anything else cancels.
const TextPair kWrite{QStringLiteral("Записать"), QStringLiteral("Write")};
const TextPair kDiscard{QStringLiteral("Не записывать"), QStringLiteral("Discard")};
const TextPair kCancel{QStringLiteral("Отмена"), QStringLiteral("Cancel")};

} // namespace

// ownPort_ is declared before port_, so it is built first and port_ may take its pointer; names_
// comes after port_ and so reads the port actually used.
TForm3::TForm3(PlatformServices& services, QWidget* parent, MeterPort* port)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(services), ownPort_(port ? nullptr : std::make_unique<MeterPort>()),
      port_(port ? port : ownPort_.get()), names_(port_->MaterialNames())
{
    GiveHelpPage(this, services_, QStringLiteral("materials.html"));
    // Only a port of this window's own gets the wait from services; a port passed in keeps
    // whatever its owner set.
    if (ownPort_)
        ownPort_->SetWait(services_.ExchangeWait());
    StringGrid1 = new TStringGrid(this);
    GridData& grid = StringGrid1->Data();
    grid.SetColCount(5);
    grid.SetDefaultColWidth(20);
    grid.SetDefaultRowHeight(20);
    // The per-column widths override the default of 20 set just before.
    for (int col = 0; col < 5; ++col)
        grid.SetColWidth(col, kColumnWidths[col]);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    StringGrid1->SetGridLines(true);
    StringGrid1->SetColSizing(true);
    StringGrid1->SetRowSizing(true);
    StringGrid1->SetEditing(true);
    StringGrid1->SetTabMovesCell(true);
    QPalette gridPalette = StringGrid1->palette();
    gridPalette.setColor(QPalette::Base, gridPalette.color(QPalette::Light));
    StringGrid1->setPalette(gridPalette);
    // The grid's callbacks are routed to the handlers below; both capture this, so they rely on
    // the grid living no longer than the window.
    StringGrid1->OnSetEditText = [this](int col, int row, const QString& text) {
        StringGrid1SetEditText(StringGrid1, col, row, text);
    };
    StringGrid1->OnKeyPress = [this](QChar& key) { StringGrid1KeyPress(StringGrid1, key); };

    CGauge1 = new QProgressBar(this);
    CGauge1->setRange(0, 100);
    CGauge1->setTextVisible(false);
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                          "QProgressBar::chunk { background: navy; }"));
    Button1 = new QPushButton(this);
    Button1->resize(kButtonSize);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTabOrder(StringGrid1, Button1);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

    setSizeGripEnabled(true);
    resize(kClientSize);
    // Runs after every widget exists, because FormCreate writes into the grid and the button.
    FormCreate(this);
}

// Reached also when the window is deleted without a close event, so a running worker is detached
// here as well.
TForm3::~TForm3()
{
    StopWorker();
}

void TForm3::FormCreate(QObject*)
{
    setWindowTitle(Tr(MaterialTexts.Caption));
    StringGrid1->setAccessibleName(windowTitle());
    GridData& grid = StringGrid1->Data();
    // One fixed header row plus 20 material rows.
    grid.SetRowCount(21);
    CGauge1->setVisible(true);
    grid.SetCell(0, 0, kNumberHeader);
    grid.SetCell(1, 0, Tr(MaterialTexts.MaterialHeader));
    grid.SetCell(2, 0, Tr(MaterialTexts.RangeMinHeader));
    grid.SetCell(3, 0, Tr(MaterialTexts.RangeMaxHeader));
    grid.SetCell(4, 0, Tr(MaterialTexts.PowerHeader));
    Button1->setText(Tr(MaterialTexts.LoadButton));
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    // The grid grows with the window; gauge, button and label keep to the
    // bottom edge, the button centred.
    const int w = width();
    const int h = height();
    StringGrid1->setGeometry(0, 0, w - kGridRightMargin, h - kBelowGrid);
    CGauge1->setGeometry(0, h - kBelowGrid + 2, w - kGridRightMargin, kGaugeHeight);
    // At the starting height of 453: gauge top 453 − 81 + 2 = 374, button top 374 + 7 + 7 = 388,
    // label top 388 + 25 + 3 = 416 with height 27.
    const int buttonTop = h - kBelowGrid + 2 + kGaugeHeight + 7;
    Button1->move((w - kButtonSize.width()) / 2, buttonTop);
    Label1->setGeometry(3, buttonTop + kButtonSize.height() + 3, std::max(0, w - 6), kStatusHeight - 3);
    QDialog::resizeEvent(event);
}

// Name cells are trimmed to what the meter can store and never refused; the number columns are
// checked by MaterialCellRejected, and a refused value empties the cell and shows the range
// warning. Both checks depend on the meter generation.
void TForm3::StringGrid1SetEditText(QObject*, int ACol, int ARow, const QString& Value)
{
    const bool newGeneration = NewGeneration();
    if (ACol == mcName) {
        const StorableName name = KeepStorableName(Value, newGeneration);
        // The cell is rewritten only when characters were dropped or the name was cut.
        if (name.Kept != Value)
            StringGrid1->Data().SetCell(ACol, ARow, name.Kept);
        // When characters were both dropped and cut, only the dropped ones are reported.
        if (!name.LeftOut.isEmpty())
            Label1->setText(Tr(kNameLeftOut).arg(name.LeftOut));
        else if (name.Cut)
            Label1->setText(Counted(kNameCut, MaterialNameLimit(newGeneration)));
        return;
    }
    if (!MaterialCellRejected(ACol, Value, newGeneration))
        return;
    EmptyCell(ACol, ARow);
    ShowWarning(MaterialTexts.RangeMessage);
}

void TForm3::StringGrid1KeyPress(QObject*, QChar& Key)
{
    // A refused key is replaced by a null QChar after the warning; an accepted one may be swapped
    // for another, and Enter can move the cursor down the same column.
    const KeyFilterResult filtered = FilterMaterialKey(StringGrid1->Col(), Key);
    if (filtered.Refused) {
        ShowWarning(MaterialTexts.DigitsMessage);
        Key = QChar();
        return;
    }
    Key = filtered.Key;
    if (filtered.MoveDown)
        StringGrid1->SetCurrentCell(StringGrid1->Col(), RowAfterEnter(StringGrid1->Row()));
}

// Checks run in order: no second exchange on the port; on an old meter every row's range must be
// ordered; every number must be complete. Only then does the write start.
void TForm3::Button1Click(QObject*)
{
    if (RefuseSecondExchange(services_, *port_))
        return;
    if (!NewGeneration() && !RangesAreOrdered())
        return;
    if (!NumbersAreComplete())
        return;
    StartExchange(opWriteMaterials);
    CGauge1->setVisible(true);
}

bool TForm3::NewGeneration() const
{
    return port_->NewGeneration() != 0;
}

BMTreadUSB* TForm3::StartExchange(int operation)
{
    // The two callbacks keep the window's copy of the table in step with the meter: a read stores
    // the table and names it got, and a write is handed the last ones read; either way the grid
    // then counts as matching the meter.
    auto* view = new ExchangeWidgets(services_, this, CGauge1, nullptr, Label1, StringGrid1);
    view->OnMaterialsTaken = [this](const MaterialTableRead& read) {
        lastTable_ = read.Table;
        names_ = read.Names;
        TableMatchesMeter();
    };
    view->MaterialsLastRead = [this](MaterialTableBytes& table, MaterialNameTable& names) {
        table = lastTable_;
        names = names_;
        TableMatchesMeter();
    };
    auto* worker = port_->Start(static_cast<Operation>(operation), view);
    if (!worker) {
        // No worker took the view, so it is deleted here, and the caller gets nullptr.
        delete view;
        return nullptr;
    }
    // A write that has begun runs to its end when this window closes; its
    // failure then still reaches the user.
    worker->SetUnattendedOutcome(
        [&services = services_](const Outcome& outcome) { ShowUnattendedOutcome(services, outcome); });
    // worker_ is a QPointer, so it becomes null once the worker is destroyed; MayClose and
    // StopWorker depend on that.
    worker_ = worker;
    Button1->setEnabled(false);
    // Re-enables the button only when the worker object goes away, not when the exchange reports
    // an outcome.
    connect(worker, &QObject::destroyed, this, [this] { Button1->setEnabled(true); });
    return worker;
}

bool TForm3::RangesAreOrdered()
{
    const std::optional<int> row = FirstUnorderedRow(StringGrid1->Data());
    if (!row)
        return true;
    // Both cells of the row are emptied, so the pair is typed again together.
    EmptyCell(mcRangeMin, *row);
    EmptyCell(mcRangeMax, *row);
    ShowWarning(MaterialTexts.OrderMessage);
    return false;
}

bool TForm3::NumbersAreComplete()
{
    const std::optional<MaterialCell> cell = FirstIncompleteCell(StringGrid1->Data(), NewGeneration());
    if (!cell)
        return true;
    // The incomplete cell is made current and focused, so the user lands on it when the warning
    // closes.
    StringGrid1->SetCurrentCell(cell->Col, cell->Row);
    StringGrid1->setFocus();
    ShowWarning(MaterialTexts.RangeMessage);
    return false;
}

void TForm3::EmptyCell(int col, int row)
{
    StringGrid1->Data().SetCell(col, row, QString());
    // The open editor shows the emptied cell before any message appears.
    QLineEdit* editor = StringGrid1->InplaceEditor();
    // The editor is cleared only when it is open on this very cell and still shows text.
    if (editor && StringGrid1->Col() == col && StringGrid1->Row() == row && !editor->text().isEmpty())
        editor->setText(QString());
}

void TForm3::ShowWarning(const TextPair& text)
{
    services_.MessageBox(Tr(text), Tr(MainTexts.Warning), MessageIcon::Error);
}

void TForm3::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the window open; a write started from MayClose keeps it open to show
    // its progress.
    if (!MayClose()) {
        event->ignore();
        return;
    }
    StopWorker();
    QDialog::closeEvent(event);
}

// Row by row, skipping the header row and the number column: 20 rows of 4 cells give 80 strings.
QStringList TForm3::TableCells() const
{
    const GridData& grid = StringGrid1->Data();
    QStringList cells;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
        for (int col = grid.FixedCols(); col < grid.ColCount(); ++col)
            cells << grid.Cell(col, row);
    return cells;
}

void TForm3::TableMatchesMeter()
{
    // The snapshot taken here is what HasUnwrittenEdits compares against; until the first read or
    // write there is none.
    meterCells_ = TableCells();
    meterCellsKnown_ = true;
    // The names and headers as they are, not cut by the laid-out widths.
    for (int col = StringGrid1->Data().FixedCols(); col < StringGrid1->Data().ColCount(); ++col)
        StringGrid1->FitColumnToTexts(col);
}

bool TForm3::HasUnwrittenEdits() const
{
    // False before any read or write, and after Discard, whatever the grid holds.
    return meterCellsKnown_ && TableCells() != meterCells_;
}

// Asked only when edits would be lost: not during an exchange, which the
// close ends, nor before anything was read.
bool TForm3::MayClose()
{
    // During an exchange the close goes ahead without asking; closeEvent then detaches the worker.
    if (worker_ || !HasUnwrittenEdits())
        return true;
    switch (services_.AskQuestion(Tr(kUnwrittenText), Tr(MainTexts.Warning), {Tr(kWrite), Tr(kDiscard), Tr(kCancel)})) {
    case 0:
        // The window stays to show the write's progress and outcome.
        Button1Click(Button1);
        return false;
    case 1:
        // Clearing the flag makes HasUnwrittenEdits false, so nothing asks again.
        meterCellsKnown_ = false;
        return true;
    default:
        return false;
    }
}

// Escape cancels an edit in the grid; past that it does not close the
// window and throw away a table that is being edited.
void TForm3::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape is swallowed; with a modifier it goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::StopWorker()
{
    // The worker closes the meter and ends on its own, touching no widget.
    if (worker_)
        worker_->Detach();
}
