/*
 * Material settings dialog: its constructor lays out an editable five-column grid, a gauge, a
 * button and a label, then FormCreate sets the caption, 21 rows and the headers in the current
 * language. Pressing the button refuses a second exchange while one runs, checks the range order
 * for the old generation, and starts a worker for the materials write. StartExchange sets the
 * shared WorkerStep and OperationCode first, then hands the new worker this window's gauge, label
 * and grid.
 */
#include "Unit3.h"

#include "Globals.h"
#include "Locale.h"
#include "MessageBox.h"
#include "StringGrid.h"
#include "Unit2.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Each pair holds the Russian and the English text, in the same order as the TMaterialTexts
// fields.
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

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    resize(409, 423);
    StringGrid1 = new TStringGrid(this);
    StringGrid1->setGeometry(0, 0, 406, 372);
    GridData& grid = StringGrid1->Data();
    grid.SetColCount(5);
    grid.SetDefaultColWidth(20);
    grid.SetDefaultRowHeight(20);
    // Column 0 is the narrow number column; columns 2 and 3 hold the range minimum and maximum
    // that RangesAreOrdered reads.
    const int widths[] = {20, 94, 253, 273, 157};
    for (int col = 0; col < 5; ++col)
        grid.SetColWidth(col, widths[col]);
    StringGrid1->SetGridLines(true);
    StringGrid1->SetEditing(true);
    StringGrid1->SetTabMovesCell(true);

    CGauge1 = new QProgressBar(this);
    CGauge1->setGeometry(0, 374, 409, 7);
    CGauge1->setRange(0, 100);
    CGauge1->setTextVisible(false);
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                          "QProgressBar::chunk { background: navy; }"));
    Button1 = new QPushButton(this);
    Button1->setGeometry(87, 388, 234, 25);
    Label1 = new QLabel(this);
    Label1->setGeometry(3, 405, 84, 16);
    // The lambda passes the button itself as the sender.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    FormCreate(this);
}

void TForm3::FormCreate(QObject*)
{
    setWindowTitle(Tr(MaterialTexts.Caption));
    GridData& grid = StringGrid1->Data();
    // One header row plus 20 material rows, the same rows 1 to 20 that RangesAreOrdered walks.
    grid.SetRowCount(21);
    CGauge1->setVisible(true);
    grid.SetCell(0, 0, kNumberHeader);
    grid.SetCell(1, 0, Tr(MaterialTexts.MaterialHeader));
    grid.SetCell(2, 0, Tr(MaterialTexts.RangeMinHeader));
    grid.SetCell(3, 0, Tr(MaterialTexts.RangeMaxHeader));
    grid.SetCell(4, 0, Tr(MaterialTexts.PowerHeader));
    Button1->setText(Tr(MaterialTexts.LoadButton));
}

bool TForm3::RangesAreOrdered()
{
    GridData& grid = StringGrid1->Data();
    for (int row = 1; row <= 20; ++row) {
        // A cell that is empty or not a number counts as 0, so a row with both cells empty fails,
        // since 0 is not above 0.
        float low = 0;
        float high = 0;
        double value = 0;
        if (TryStrToFloat(grid.Cell(2, row), value))
            low = static_cast<float>(value);
        if (TryStrToFloat(grid.Cell(3, row), value))
            high = static_cast<float>(value);
        // For example, a minimum of 0.5 and a maximum of 0.1 fail here; both cells are cleared and
        // the check stops at that row.
        if (high > low)
            continue;
        grid.SetCell(2, row, QString());
        grid.SetCell(3, row, QString());
        MessageBox(Tr(MaterialTexts.OrderMessage), Tr(MainTexts.Warning), MessageIcon::Error);
        return false;
    }
    return true;
}

void TForm3::Button1Click(QObject*)
{
    // One exchange at a time: a second press while a read or write runs is refused.
    if (RefuseSecondExchange())
        return;
    // The new generation skips the range check and writes whatever the grid holds.
    if (!NewGeneration && !RangesAreOrdered())
        return;
    StartExchange(opWriteMaterials);
    CGauge1->setVisible(true);
}

BMTreadUSB* TForm3::StartExchange(int operation)
{
    // Both values are set before the worker is created, so they are already in place when it
    // starts.
    WorkerStep = stConnect;
    OperationCode = static_cast<std::uint8_t>(operation);
    auto* worker = new BMTreadUSB(false);
    worker->Attach(CGauge1, nullptr, Label1, StringGrid1, nullptr);
    return worker;
}
