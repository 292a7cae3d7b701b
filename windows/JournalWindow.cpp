#include "windows/JournalWindow.h"

#include "platform/Locale.h"
#include "texts/Language.h"
#include "windows/JournalModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>
#include <set>

namespace {
const TextPair Title = {QStringLiteral("Журнал"), QStringLiteral("Journal")};
const TextPair Material = {QStringLiteral("Материал:"), QStringLiteral("Material:")};
const TextPair From = {QStringLiteral("Величина от:"), QStringLiteral("Value from:")};
const TextPair To = {QStringLiteral("до:"), QStringLiteral("to:")};
const TextPair Count = {QStringLiteral("Измерений в журнале: %1"), QStringLiteral("Measurements in the journal: %1")};
const TextPair Sample = {QStringLiteral("Образец из выбранных…"), QStringLiteral("Sample of the selection…")};
const TextPair SampleName = {QStringLiteral("Имя образца:"), QStringLiteral("Sample's name:")};

std::optional<double> NumberOf(const QLineEdit* edit)
{
    QString text = edit->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

TJournalWindow::TJournalWindow(std::unique_ptr<Journal> journal, QWidget* parent)
    : QDialog(parent), journal_(std::move(journal)), model_(new JournalModel(*journal_, this))
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(Tr(Title));
    MaterialEdit = new QLineEdit(this);
    MinEdit = new QLineEdit(this);
    MaxEdit = new QLineEdit(this);
    Table = new QTableView(this);
    Table->setModel(model_);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    CountLabel = new QLabel(this);
    SampleButton = new QPushButton(Tr(Sample), this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(Tr(Material), this));
    filters->addWidget(MaterialEdit, 2);
    filters->addWidget(new QLabel(Tr(From), this));
    filters->addWidget(MinEdit, 1);
    filters->addWidget(new QLabel(Tr(To), this));
    filters->addWidget(MaxEdit, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CountLabel, 1);
    bottom->addWidget(SampleButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Table, 1);
    layout->addLayout(bottom);
    resize(720, 520);

    for (QLineEdit* edit : {MaterialEdit, MinEdit, MaxEdit})
        connect(edit, &QLineEdit::editingFinished, this, &TJournalWindow::ApplyFilter);
    connect(SampleButton, &QPushButton::clicked, this, [this] {
        const QString name = QInputDialog::getText(this, Tr(Title), Tr(SampleName));
        if (name.isEmpty())
            return;
        try {
            SampleOfSelection(name);
        } catch (const JournalError& error) {
            QMessageBox::warning(this, Tr(Title), error.Message());
        }
    });
    CountLabel->setText(Tr(Count).arg(journal_->Count()));
    Table->resizeColumnsToContents();
}

// The edits go after the journal (children die in QWidget's destructor); the
// one with the focus would finish its editing and filter a closed journal.
TJournalWindow::~TJournalWindow()
{
    for (QLineEdit* edit : {MaterialEdit, MinEdit, MaxEdit})
        edit->disconnect(this);
}

void TJournalWindow::ApplyFilter()
{
    JournalFilter filter;
    if (!MaterialEdit->text().isEmpty())
        filter.Material = MaterialEdit->text();
    filter.Min = NumberOf(MinEdit);
    filter.Max = NumberOf(MaxEdit);
    model_->SetFilter(filter);
}

int TJournalWindow::SampleOfSelection(const QString& name)
{
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    std::vector<qint64> ids;
    for (const int row : rows)
        ids.push_back(model_->Entry(row).Id);
    JournalSample sample;
    sample.Name = name;
    return journal_->AddSample(sample, ids);
}
