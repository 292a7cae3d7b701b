/*
 * Handles one sample's report: it shows whether issuing would give a first number or a new
 * revision, what is missing and what warns, lists the revisions already issued, and offers
 * preview, a draft PDF, issuing and saving an issued revision. Refresh recomputes the readiness
 * and the issued list from the journal for the chosen language, and runs at the start, on a
 * language change and after an issue. IssueClick checks readiness again, asks for confirmation
 * over warnings, a reason for a revision and the file's place, then issues in the journal before
 * writing the file. Each handler catches journal failures and shows them in an error box.
 */
#include "windows/ReportWindow.h"

#include "journal/Journal.h"
#include "journal/ReportTexts.h"
#include "output/protocol/TestProtocol.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"
#include "windows/HelpWindow.h"
#include "windows/RoleRights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace {

const TextPair Title = {QStringLiteral("Протокол: %1"), QStringLiteral("Report: %1")};
const TextPair LanguageLabel = {QStringLiteral("Язык протокола:"), QStringLiteral("Language of the report:")};
const TextPair Russian = {QStringLiteral("русский"), QStringLiteral("Russian")};
const TextPair English = {QStringLiteral("английский"), QStringLiteral("English")};
const TextPair Preview = {QStringLiteral("Просмотр и печать проекта…"), QStringLiteral("Preview and print the draft…")};
const TextPair SaveDraft = {QStringLiteral("Проект в PDF…"), QStringLiteral("Draft as PDF…")};
const TextPair Issue = {QStringLiteral("Выпустить протокол"), QStringLiteral("Issue report")};
const TextPair SaveRevision = {QStringLiteral("Сохранить выпущенную редакцию…"),
                               QStringLiteral("Save the issued revision…")};
const TextPair Close = {QStringLiteral("Закрыть"), QStringLiteral("Close")};
const TextPair Issued = {QStringLiteral("Выпущенные редакции"), QStringLiteral("Issued revisions")};
const TextPair Headers = {QStringLiteral("Номер\nРедакция\nВыпущен\nКем\nЯзык\nПричина"),
                          QStringLiteral("Number\nRevision\nIssued\nBy\nLanguage\nReason")};
const TextPair WillBeFirst = {QStringLiteral("Выпуск даст протоколу следующий номер года."),
                              QStringLiteral("Issuing gives the report the year's next number.")};
// %1 the number, %2 the revision.
const TextPair WillRevise = {
    QStringLiteral("Выпуск даст редакцию %2 протокола № %1; у новой редакции спросят причину."),
    QStringLiteral("Issuing gives revision %2 of report No. %1; a new revision asks why.")};
const TextPair Unchanged = {
    QStringLiteral("Образец не изменился с выпуска последней редакции: новая редакция не нужна."),
    QStringLiteral("The sample has not changed since the last revision was issued: no new revision is needed.")};
const TextPair MissingState = {QStringLiteral("Для выпуска не заполнено: %1."),
                               QStringLiteral("Missing before it can be issued: %1.")};
const TextPair WarningsState = {QStringLiteral("Предупреждения:\n%1"), QStringLiteral("Warnings:\n%1")};
const TextPair IssueDespite = {QStringLiteral("%1\n\nВыпустить протокол несмотря на это?"),
                               QStringLiteral("%1\n\nIssue the report all the same?")};
const TextPair Yes = {QStringLiteral("Выпустить"), QStringLiteral("Issue")};
const TextPair No = {QStringLiteral("Отмена"), QStringLiteral("Cancel")};
// %1 the number, %2 the revision.
const TextPair AskReason = {QStringLiteral("Причина редакции %2 протокола № %1:"),
                            QStringLiteral("Why revision %2 of report No. %1:")};
const TextPair Done = {QStringLiteral("Выпущен протокол № %1, редакция %2."),
                       QStringLiteral("Issued report No. %1, revision %2.")};
const TextPair NotWritten = {
    QStringLiteral("Протокол № %1, редакция %2, выпущен и хранится в журнале, но файл %3 не записан: %4. Сохраните "
                   "его из списка выпущенных редакций."),
    QStringLiteral("Report No. %1, revision %2, was issued and is kept in the journal, but the file %3 was not "
                   "written: %4. Save it from the list of issued revisions.")};
const TextPair CannotWrite = {QStringLiteral("Не удалось записать %1: %2"), QStringLiteral("Could not write %1: %2")};
const TextPair Damaged = {
    QStringLiteral("Хранимый PDF редакции %2 протокола № %1 не совпадает с хешем, с которым он выпущен: журнал "
                   "изменён в обход программы. Файл не записан."),
    QStringLiteral("The stored PDF of revision %2 of report No. %1 does not match the hash it was issued with: the "
                   "journal was changed behind the program's back. No file was written.")};

// The save dialog for a PDF, proposing `name` where it has none of its own.
void PrepareSave(TFileDialog& dialog, const QString& name)
{
    dialog.Filter = QStringLiteral("PDF (*.pdf)");
    dialog.DefaultExt = QStringLiteral("pdf");
    dialog.OverwritePrompt = true;
    dialog.FileKind = QStringLiteral("pdf");
    dialog.FilterIndex = 1;
    // A caller's name always replaces the dialog's last one; an empty name fills in "Protocol.pdf"
    // only when the dialog has none, so a draft saved as "X.pdf" is offered as "X.pdf" again next
    // time.
    if (dialog.FileName.isEmpty() || !name.isEmpty())
        dialog.FileName = name.isEmpty() ? QStringLiteral("Protocol.pdf") : name;
}

void ShowError(PlatformServices& services, const QString& text)
{
    services.MessageBox(text, Tr(MainTexts.Error), MessageIcon::Error);
}

QString MissingText(const std::vector<ReportField>& missing)
{
    QStringList names;
    // Field names are given in the program's language, not the report's.
    for (const ReportField field : missing)
        names << ReportFieldText(field, Lang);
    return names.join(QStringLiteral(", "));
}

QString WarningsText(const std::vector<ReportWarning>& warnings)
{
    QStringList lines;
    // One line per warning, each led by a dash.
    for (const ReportWarning& warning : warnings)
        lines << QStringLiteral("— ") + ReportWarningText(warning, Lang);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TReportWindow::TReportWindow(const Journal& journal, const QString& sampleName, TFileDialog& saveDialog,
                             QWidget* parent)
    : QDialog(parent), journal_(journal), sampleName_(sampleName), saveDialog_(saveDialog)
{
    GiveHelpPage(this, saveDialog_.Services(), QStringLiteral("reports.html"));
    setWindowTitle(Tr(Title).arg(sampleName));
    LanguageBox = new QComboBox(this);
    LanguageBox->addItems({Tr(Russian), Tr(English)});
    // The report language starts as the program's: index 1 is English, chosen when Lang is 1.
    LanguageBox->setCurrentIndex(Lang == 1 ? 1 : 0);
    StateLabel = new QLabel(this);
    StateLabel->setWordWrap(true);
    // Plain text, so journal messages and reasons are never read as rich text.
    StateLabel->setTextFormat(Qt::PlainText);
    Revisions = new QTableWidget(0, 6, this);
    // Headers is one string of six names split at the newlines; the six must match the column
    // count and the cells Refresh writes.
    Revisions->setHorizontalHeaderLabels(Tr(Headers).split(QLatin1Char('\n')));
    Revisions->setSelectionBehavior(QAbstractItemView::SelectRows);
    Revisions->setSelectionMode(QAbstractItemView::SingleSelection);
    Revisions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Revisions->verticalHeader()->hide();
    Revisions->horizontalHeader()->setStretchLastSection(true);
    PreviewButton = new QPushButton(Tr(Preview), this);
    SaveDraftButton = new QPushButton(Tr(SaveDraft), this);
    IssueButton = new QPushButton(Tr(Issue), this);
    SaveRevisionButton = new QPushButton(Tr(SaveRevision), this);
    CloseButton = new QPushButton(Tr(Close), this);

    auto* language = new QHBoxLayout;
    language->addWidget(new QLabel(Tr(LanguageLabel), this));
    language->addWidget(LanguageBox);
    language->addStretch();
    auto* draft = new QHBoxLayout;
    draft->addWidget(PreviewButton);
    draft->addWidget(SaveDraftButton);
    draft->addStretch();
    draft->addWidget(IssueButton);
    auto* closing = new QHBoxLayout;
    closing->addWidget(SaveRevisionButton);
    closing->addStretch();
    closing->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(language);
    layout->addWidget(StateLabel);
    layout->addLayout(draft);
    layout->addWidget(new QLabel(Tr(Issued), this));
    layout->addWidget(Revisions, 1);
    layout->addLayout(closing);
    resize(760, 420);

    // A language change refreshes the readiness, because what is missing and what warns are
    // computed for that language.
    connect(LanguageBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(SaveDraftButton, &QPushButton::clicked, this, [this] { SaveDraftClick(); });
    connect(IssueButton, &QPushButton::clicked, this, [this] { IssueClick(); });
    connect(SaveRevisionButton, &QPushButton::clicked, this, [this] { SaveRevisionClick(); });
    connect(Revisions, &QTableWidget::itemSelectionChanged, this,
            [this] { SaveRevisionButton->setEnabled(!Revisions->selectedItems().isEmpty()); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // Only the issue button depends on the right; preview, drafts and issued revisions stay
    // available.
    ShowPermission(IssueButton, PermissionOf(RightsShownIn(journal_), JournalAction::IssueReport));
    Refresh();
}

std::int8_t TReportWindow::Language() const
{
    return LanguageBox->currentIndex() == 1 ? 1 : 0;
}

void TReportWindow::Refresh()
{
    QStringList state;
    try {
        const ReportReadiness r = ReportReadinessOf(journal_, sampleName_, Language());
        // Unchanged takes precedence over numbering; an empty Number means no revision has been
        // issued yet.
        if (r.Unchanged)
            state << Tr(Unchanged);
        else if (r.Number.isEmpty())
            state << Tr(WillBeFirst);
        else
            state << Tr(WillRevise).arg(r.Number).arg(r.Revision);
        if (!r.Missing.empty())
            state << Tr(MissingState).arg(MissingText(r.Missing));
        if (!r.Warnings.empty())
            state << Tr(WarningsState).arg(WarningsText(r.Warnings));
        // Read after the readiness in the same try, so a failure in either empties the list.
        issued_ = IssuedReportsOf(journal_, sampleName_);
    } catch (const JournalError& error) {
        state << error.Message();
        issued_.clear();
    }
    StateLabel->setText(state.join(QLatin1Char('\n')));
    Revisions->setRowCount(static_cast<int>(issued_.size()));
    for (int row = 0; row < static_cast<int>(issued_.size()); ++row) {
        const IssuedReport& r = issued_[static_cast<std::size_t>(row)];
        const QString cells[] = {r.Number,
                                 QString::number(r.Revision),
                                 QLocale().toString(r.IssuedAt.toLocalTime(), QLocale::ShortFormat),
                                 r.IssuedBy,
                                 r.Language == 1 ? Tr(English) : Tr(Russian),
                                 r.Reason};
        for (int column = 0; column < 6; ++column)
            Revisions->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    Revisions->resizeColumnsToContents();
    // The last revision in the list is preselected so it can be saved at once.
    if (!issued_.empty())
        Revisions->selectRow(static_cast<int>(issued_.size()) - 1);
    // Brings the save button in line with the selection after the table is rebuilt, including when
    // the list is empty.
    SaveRevisionButton->setEnabled(!Revisions->selectedItems().isEmpty());
}

void TReportWindow::PreviewClick()
{
    ReportContent draft;
    try {
        draft = ReportDraftOf(journal_, sampleName_, Language());
    } catch (const JournalError& error) {
        ShowError(saveDialog_.Services(), error.Message());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // Full page, A4, zero margins: the printer reserves no margin of its own, and PaintProtocol
    // draws on the whole sheet.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    // draft is captured by reference; it outlives the preview, which paints only while exec()
    // runs.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&draft](QPrinter* target) { PaintProtocol(draft, *target); });
    preview.exec();
}

bool TReportWindow::SaveDraftClick()
{
    // An empty name keeps the dialog's last file name, or offers "Protocol.pdf" when it has none.
    PrepareSave(saveDialog_, {});
    if (!saveDialog_.Execute(this))
        return false;
    const QString file = saveDialog_.FileName;
    // Asked after the file is chosen; a refusal ends the save with nothing written.
    const ReplacementConsent consent(saveDialog_.Services(), file);
    if (consent.Refused())
        return false;
    try {
        // The draft is rendered only after the place is agreed, so a cancelled save renders
        // nothing.
        const QByteArray pdf = ProtocolPdf(ReportDraftOf(journal_, sampleName_, Language()));
        // An empty PDF is reported as EIO, through the same message as a failed write.
        const int error = pdf.isEmpty() ? EIO : SaveProtocolPdf(pdf, file, consent.Allowed());
        if (error == 0)
            return true;
        ShowError(saveDialog_.Services(), Tr(CannotWrite).arg(file, SystemErrorText(error, Lang == 0)));
    } catch (const JournalError& failure) {
        ShowError(saveDialog_.Services(), failure.Message());
    }
    return false;
}

bool TReportWindow::IssueClick()
{
    // Checked again because IssueClick is public and the button's state carries the permission.
    if (!IssueButton->isEnabled())
        return false;
    const std::int8_t language = Language();
    ReportReadiness r;
    try {
        // Readiness is read again rather than taken from Refresh, since the journal may have
        // changed since it ran.
        r = ReportReadinessOf(journal_, sampleName_, language);
    } catch (const JournalError& error) {
        ShowError(saveDialog_.Services(), error.Message());
        return false;
    }
    // The checks run in a fixed order: missing fields stop the issue, then an unchanged sample
    // stops it, and only then are warnings put to the user.
    if (!r.Missing.empty()) {
        ShowError(saveDialog_.Services(), Tr(ReportTexts::Missing).arg(MissingText(r.Missing)));
        return false;
    }
    if (r.Unchanged) {
        saveDialog_.Services().MessageBox(Tr(Unchanged), windowTitle(), MessageIcon::Information);
        return false;
    }
    // despite is passed on to IssueReport along with the issue request.
    const bool despite = !r.Warnings.empty();
    // AskQuestion gives the index of the chosen button: 0 is Issue, and any other result stops the
    // issue.
    if (despite && saveDialog_.Services().AskQuestion(Tr(IssueDespite).arg(WarningsText(r.Warnings)), windowTitle(),
                                                      {Tr(Yes), Tr(No)}) != 0)
        return false;
    QString reason;
    // A reason is asked only for a new revision of a numbered report; a first issue goes with an
    // empty reason.
    if (!r.Number.isEmpty()) {
        bool given = false;
        reason = QInputDialog::getText(this, windowTitle(), Tr(AskReason).arg(r.Number).arg(r.Revision),
                                       QLineEdit::Normal, QString(), &given)
                     .trimmed();
        // given is false when the input box was cancelled, and the issue stops without a message.
        if (!given)
            return false;
        if (reason.isEmpty()) {
            ShowError(saveDialog_.Services(), Tr(ReportTexts::NeedsReason).arg(r.Number).arg(r.Revision));
            return false;
        }
    }
    // Prepared the same way as for a draft, so the dialog's last file name is offered again.
    PrepareSave(saveDialog_, {});
    // The copy's place is asked first: a person who cancels issues nothing.
    if (!saveDialog_.Execute(this))
        return false;
    const QString file = saveDialog_.FileName;
    const ReplacementConsent consent(saveDialog_.Services(), file);
    // A refused replacement stops here, before the journal issues anything.
    if (consent.Refused())
        return false;
    IssuedReport issued;
    try {
        // The journal issues the report and returns a PDF built with ProtocolPdf, and that PDF,
        // not a separate rendering, is the one written to the file.
        issued = IssueReport(journal_, {sampleName_, language, reason, despite}, ProtocolPdf);
    } catch (const JournalError& error) {
        ShowError(saveDialog_.Services(), error.Message());
        // Refreshed after a failure too, since the journal may have changed while issuing.
        Refresh();
        return false;
    }
    // Written only after the issue is final: a failed write leaves the report issued, and
    // NotWritten tells the user to save it from the list.
    const int error = SaveProtocolPdf(issued.Pdf, file, consent.Allowed());
    Refresh();
    // Prepends the outcome to the state Refresh has just shown, so both stay visible.
    StateLabel->setText(Tr(Done).arg(issued.Number).arg(issued.Revision) + QLatin1Char('\n') + StateLabel->text());
    if (error != 0)
        ShowError(saveDialog_.Services(),
                  Tr(NotWritten).arg(issued.Number).arg(issued.Revision).arg(file, SystemErrorText(error, Lang == 0)));
    return true;
}

bool TReportWindow::SaveRevisionClick()
{
    const int row = Revisions->currentRow();
    // No current row, or a row past the list, means there is nothing to save.
    if (row < 0 || row >= static_cast<int>(issued_.size()))
        return false;
    const IssuedReport& chosen = issued_[static_cast<std::size_t>(row)];
    std::optional<IssuedReport> report;
    try {
        // The revision is fetched again by number and revision, so the bytes written come straight
        // from the journal.
        report = IssuedReportOf(journal_, chosen.Number, chosen.Revision);
    } catch (const JournalError& error) {
        ShowError(saveDialog_.Services(), error.Message());
        return false;
    }
    // The journal returned no such revision, so nothing is shown or written.
    if (!report)
        return false;
    // Checked before the save dialog opens, so a copy that fails the hash check is never offered
    // for saving.
    if (!PdfIntact(*report)) {
        ShowError(saveDialog_.Services(), Tr(Damaged).arg(report->Number).arg(report->Revision));
        return false;
    }
    // The proposed name joins number and revision, for example number 12, revision 2 gives
    // "12-2.pdf".
    PrepareSave(saveDialog_, QStringLiteral("%1-%2.pdf").arg(report->Number).arg(report->Revision));
    if (!saveDialog_.Execute(this))
        return false;
    const QString file = saveDialog_.FileName;
    const ReplacementConsent consent(saveDialog_.Services(), file);
    if (consent.Refused())
        return false;
    const int error = SaveProtocolPdf(report->Pdf, file, consent.Allowed());
    if (error == 0)
        return true;
    // The system's text for the error code follows the file name in the message.
    ShowError(saveDialog_.Services(), Tr(CannotWrite).arg(file, SystemErrorText(error, Lang == 0)));
    return false;
}
