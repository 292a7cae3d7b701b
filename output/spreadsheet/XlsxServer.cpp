#include "output/spreadsheet/XlsxServer.h"

#include "output/spreadsheet/CellTyping.h"
#include "output/spreadsheet/WorkbookCheck.h"
#include "platform/FileReplacement.h"
#include "texts/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <span>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- column widths

// Pixel widths in Calibri 11 at 96 dpi, the format's default font, of every
// character up to the end of the basic Cyrillic letters; built once, as every
// exported cell is measured.
constexpr char16_t kCyrillicEnd = 0x0450;

std::array<unsigned char, kCyrillicEnd> CharacterPixelTable()
{
    std::array<unsigned char, kCyrillicEnd> pixels{};
    pixels.fill(8);
    std::fill(pixels.begin(), pixels.begin() + 128, 7);
    for (char c = 'A'; c <= 'Z'; ++c)
        pixels[static_cast<unsigned char>(c)] = 8;
    const std::pair<const char*, unsigned char> groups[] = {{"!'Iijl| ", 3}, {"(),-.:;Jft[]{}`", 4}, {"\"/\\rsz", 5},
                                                            {"DGHNU", 9},    {"%&OQw", 10},          {"@MWm", 12}};
    for (const auto& [chars, width] : groups)
        for (const char* c = chars; *c; ++c)
            pixels[static_cast<unsigned char>(*c)] = width;
    for (char16_t u = 0x0410; u < 0x0430; ++u)
        pixels[u] = 8;
    for (char16_t u = 0x0430; u < kCyrillicEnd; ++u)
        pixels[u] = 7;
    for (QChar c : QStringLiteral("ЖМШЩЫЮжмшщыю"))
        pixels[c.unicode()] = c.unicode() < 0x0430 ? 12 : 10;
    return pixels;
}

int TextPixels(QStringView text)
{
    static const std::array<unsigned char, kCyrillicEnd> table = CharacterPixelTable();
    int pixels = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        pixels += u < kCyrillicEnd ? table[u] : (u == 0x2116 ? 13 : 8); // №
    }
    return pixels;
}

double ColumnWidthForPixels(int pixels)
{
    // A column of width w is 7w + 5 pixels wide; leave a few pixels of air
    // on top of the 5-pixel margin.
    const double width = (pixels + 2) / 7.0;
    return std::ceil(width * 100) / 100;
}

// ---------------------------------------------------------------- the model

// 1-based, inclusive, as the spreadsheet counts rows and columns.
struct CellRect {
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;
    bool Contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

struct SheetModel {
    QString name;
    // rows[r - 1][c - 1]; rows and columns grow only as far as texts reach, so
    // an export's empty margins cost nothing.
    std::vector<std::vector<QString>> rows;
    std::map<int, double> columnWidths;
    struct AlignedArea {
        CellRect area;
        lxw_format_alignments alignment;
    };
    std::vector<AlignedArea> alignments;
    // How the texts put into the sheet become values: the regional settings in
    // force at the last put of values; measured texts are read as on every
    // desktop (CellTyping), with the dates of the whole workbook deciding
    // their day and month order.
    std::shared_ptr<const CellTyping> typing;

    // The texts of one row's cells from column left on, moved out of texts. An
    // empty text clears its cell; the row grows only as far as its last text
    // reaches, and at once, as a row is filled with many cells at a time.
    void SetCells(int row, int left, std::span<QString> texts)
    {
        const auto lastText = std::find_if(texts.rbegin(), texts.rend(), [](const QString& t) { return !t.isEmpty(); });
        const int reach = left - 1 + static_cast<int>(texts.rend() - lastText);
        if (reach < left && row > static_cast<int>(rows.size()))
            return;
        if (row > static_cast<int>(rows.size()))
            rows.resize(row);
        auto& cells = rows[row - 1];
        if (reach > static_cast<int>(cells.size()))
            cells.resize(reach);
        const int end = std::min(static_cast<int>(cells.size()), left - 1 + static_cast<int>(texts.size()));
        for (int col = left; col <= end; ++col)
            cells[col - 1] = std::move(texts[col - left]);
    }

    lxw_format_alignments AlignmentAt(int row, int col) const
    {
        for (auto it = alignments.rbegin(); it != alignments.rend(); ++it)
            if (it->area.Contains(row, col))
                return it->alignment;
        return LXW_ALIGN_NONE;
    }
};

struct WorkbookModel {
    std::vector<std::shared_ptr<SheetModel>> sheets;
    int sheetsCreated = 0;

    std::shared_ptr<SheetModel> NewSheet()
    {
        auto sheet = std::make_shared<SheetModel>();
        do
            sheet->name = QStringLiteral("Sheet%1").arg(++sheetsCreated);
        while (FindSheet(sheet->name, nullptr));
        return sheet;
    }

    bool FindSheet(const QString& name, const SheetModel* except) const
    {
        return std::any_of(sheets.begin(), sheets.end(), [&](const auto& sheet) {
            return sheet.get() != except && sheet->name.compare(name, Qt::CaseInsensitive) == 0;
        });
    }

    int IndexOf(const SheetModel* sheet) const
    {
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].get() == sheet)
                return static_cast<int>(i);
        return -1;
    }
};

struct ServerState {
    // The read-only file SaveAs may replace: the user agreed to it.
    ReadOnlyReplacementAllowed readOnly;
    bool visible = false;
    bool displayAlerts = true;
    bool quit = false;
    std::vector<std::shared_ptr<WorkbookModel>> workbooks;
};

// ---------------------------------------------------------------- writing the file

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// A cell's text as the format stores it: a NUL cannot stand in the file and
// would end the library's text there, so it is left out; a literal "_x0041_"
// would be read back as the character it names, so its underscore is written
// as the format's own escape of an underscore, "_x005F_".
QByteArray CellBytes(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1Char('_')) && !text.contains(QChar(0)))
        return text.toUtf8();
    QString stored = text;
    stored.remove(QChar(0));
    stored.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    return stored.toUtf8();
}

const TextPair kCannotWriteWorkbook = {QStringLiteral("Не удаётся записать файл \"%1\" (%2)."),
                                       QStringLiteral("Cannot write the file \"%1\" (%2).")};

[[noreturn]] void ThrowWriteError(const QString& path, const QString& reason)
{
    throw WorkbookSaveError(Tr(kCannotWriteWorkbook).arg(QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void ThrowWriteError(const QString& path, lxw_error error)
{
    // The library's file errors leave the system's reason in errno.
    const bool fileError = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
                           error == LXW_ERROR_READING_TMPFILE || error == LXW_ERROR_ZIP_FILE_OPERATION ||
                           error == LXW_ERROR_ZIP_FILE_ADD || error == LXW_ERROR_ZIP_CLOSE;
    const int systemError = errno;
    ThrowWriteError(path, fileError && systemError != 0 ? SystemErrorText(systemError, Lang == 0)
                                                        : QString::fromUtf8(lxw_strerror(error)));
}

// Where the library keeps its temporary parts: beside the target, on the
// disk the workbook goes to, rather than a /tmp that may be short of space;
// the system's temporary folder only when the target's folder is read-only.
QByteArray TemporaryPartsFolder(const QString& target)
{
    const QByteArray folder = FileNameBytes(QFileInfo(target).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) == 0)
        return folder;
    return FileNameBytes(QDir::tempPath());
}

// The library reports on standard error as well as by its statuses: while a
// workbook is written, its lines go nowhere, so tlm-cli prints only its own.
class LibraryLinesSilenced {
public:
    LibraryLinesSilenced()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && sink >= 0)
            ::dup2(sink, STDERR_FILENO);
        if (sink >= 0)
            ::close(sink);
    }
    ~LibraryLinesSilenced()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    LibraryLinesSilenced(const LibraryLinesSilenced&) = delete;
    LibraryLinesSilenced& operator=(const LibraryLinesSilenced&) = delete;

private:
    int saved_ = -1;
};

class XlsxWriter {
public:
    XlsxWriter(const QString& fileName, const QByteArray& temporaryFolder) : temporaryFolder_(temporaryFolder)
    {
        lxw_workbook_options options{};
        // Rows go straight to a temporary file, so a large archive does not
        // sit in memory a second time.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = temporaryFolder_.data();
        const QByteArray name = FileNameBytes(fileName);
        workbook_ = workbook_new_opt(name.constData(), &options);
        if (!workbook_)
            throw AutomationError(QStringLiteral("Cannot create the workbook \"%1\"").arg(fileName));
    }
    ~XlsxWriter()
    {
        if (workbook_)
            workbook_close(workbook_);
    }
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // The first sheet's first row is the header: it stays text whatever it
    // holds. typing: how the sheet's texts become values; none: all text.
    void WriteSheet(const SheetModel& sheet, const QString& path, bool firstRowIsHeader, const CellTyping* typing)
    {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook_, Utf8(sheet.name).constData());
        if (!worksheet)
            throw AutomationError(QStringLiteral("Invalid sheet name \"%1\"").arg(sheet.name));
        for (const auto& [col, width] : sheet.columnWidths)
            Check(worksheet_set_column(worksheet, col - 1, col - 1, width, nullptr), path);
        std::vector<LastTyped> lastTyped;
        for (int row = 1; row <= static_cast<int>(sheet.rows.size()); ++row) {
            const auto& cells = sheet.rows[row - 1];
            if (lastTyped.size() < cells.size())
                lastTyped.resize(cells.size());
            const bool typed = typing && !(firstRowIsHeader && row == 1);
            for (int col = 1; col <= static_cast<int>(cells.size()); ++col) {
                const QString& text = cells[col - 1];
                if (text.isEmpty())
                    continue;
                const lxw_format_alignments alignment = sheet.AlignmentAt(row, col);
                const TypedCell* cell = typed ? &lastTyped[col - 1].Of(text, *typing) : nullptr;
                if (cell && cell->kind != TypedCell::Kind::Text)
                    Check(worksheet_write_number(worksheet, row - 1, col - 1, cell->value,
                                                 Format(alignment, cell->numberFormat)),
                          path);
                else
                    Check(worksheet_write_string(worksheet, row - 1, col - 1, CellBytes(text).constData(),
                                                 Format(alignment, QString())),
                          path);
            }
        }
    }

    void Close(const QString& path)
    {
        const lxw_error error = workbook_close(workbook_);
        workbook_ = nullptr;
        Check(error, path);
    }

private:
    static void Check(lxw_error error, const QString& path)
    {
        if (error != LXW_NO_ERROR)
            ThrowWriteError(path, error);
    }

    // A column holds the same texts again and again (a day's date, a
    // material's range): each column remembers its last text's type.
    struct LastTyped {
        QString text;
        TypedCell cell;
        const TypedCell& Of(const QString& next, const CellTyping& typing)
        {
            if (next != text || text.isEmpty()) {
                text = next;
                cell = typing.Type(next);
            }
            return cell;
        }
    };

    lxw_format* Format(lxw_format_alignments alignment, const QString& numberFormat)
    {
        if (alignment == LXW_ALIGN_NONE && numberFormat.isEmpty())
            return nullptr;
        lxw_format*& format = formats_[{alignment, numberFormat}];
        if (!format) {
            format = workbook_add_format(workbook_);
            if (alignment != LXW_ALIGN_NONE)
                format_set_align(format, alignment);
            if (!numberFormat.isEmpty())
                format_set_num_format(format, Utf8(numberFormat).constData());
        }
        return format;
    }

    QByteArray temporaryFolder_;
    lxw_workbook* workbook_ = nullptr;
    std::map<std::pair<lxw_format_alignments, QString>, lxw_format*> formats_;
};

// The dates of the whole workbook decide once how its day and month stand
// (the header row left out), as the measurements of a file are read.
DateForms DateFormsOf(const WorkbookModel& workbook, const FormatSettings& settings)
{
    DateForms forms(settings);
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const auto& rows = workbook.sheets[i]->rows;
        std::vector<QString> last;
        for (std::size_t row = i == 0 ? 1 : 0; row < rows.size(); ++row) {
            const auto& cells = rows[row];
            if (last.size() < cells.size())
                last.resize(cells.size());
            for (std::size_t col = 0; col < cells.size(); ++col) {
                if (cells[col].isEmpty() || cells[col] == last[col])
                    continue;
                last[col] = cells[col];
                forms.Consider(cells[col]);
            }
        }
    }
    return forms;
}

QByteArray FileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A workbook that failed its check was most likely cut short by a full disk
// where its parts were kept.
QString DamagedWorkbookReason(const QByteArray& temporaryFolder)
{
    struct statvfs disk {};
    const bool full = ::statvfs(temporaryFolder.constData(), &disk) == 0 && disk.f_bavail < 64;
    const QString reason = SystemErrorText(kDamagedContents, Lang == 0);
    if (!full)
        return reason;
    return reason + QStringLiteral(": ") + SystemErrorText(ENOSPC, Lang == 0) + QStringLiteral(" (") +
           QDir::toNativeSeparators(FileNameText(temporaryFolder)) + QLatin1Char(')');
}

// The workbook replaces the target only when complete: a failed save leaves
// an existing file intact (and a link or the file's permissions as they were).
void SaveWorkbook(const WorkbookModel& workbook, const QString& path, const ReadOnlyReplacementAllowed& readOnly)
{
    if (path.isEmpty())
        throw AutomationError(QStringLiteral("SaveAs needs a file name"));
    std::optional<DateForms> forms;
    for (const auto& sheet : workbook.sheets)
        if (sheet->typing && !forms)
            forms = DateFormsOf(workbook, sheet->typing->Settings());
    const QByteArray temporaryFolder = TemporaryPartsFolder(path);
    const int error = ReplaceFile(
        path,
        [&](const QString& temporary) {
            {
                const LibraryLinesSilenced silenced;
                XlsxWriter writer(temporary, temporaryFolder);
                for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
                    const SheetModel& sheet = *workbook.sheets[i];
                    std::optional<CellTyping> typing;
                    if (sheet.typing)
                        typing.emplace(sheet.typing->Settings(), *forms);
                    writer.WriteSheet(sheet, path, i == 0, typing ? &*typing : nullptr);
                }
                writer.Close(path);
            }
            // Not every failed write of a temporary part reaches a status.
            return WorkbookDamage(FileContents(temporary)).isEmpty() ? 0 : kDamagedContents;
        },
        readOnly);
    if (error != 0)
        ThrowWriteError(path, error == kDamagedContents ? DamagedWorkbookReason(temporaryFolder)
                                                        : SystemErrorText(error, Lang == 0));
}

// ---------------------------------------------------------------- the objects

class ServerObject : public AutomationObject {
public:
    ServerObject(std::shared_ptr<ServerState> state, QString path) : state_(std::move(state)), path_(std::move(path)) {}
    QString Path() const override { return path_; }

    Variant Invoke(const QString& member, InvokeKind kind, const Arguments& args) final
    {
        if (state_->quit)
            throw AutomationError(QStringLiteral("The spreadsheet server has quit"));
        return Dispatch(member, kind, args);
    }

protected:
    virtual Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) = 0;

    template <class T, class... Extra>
    Variant Make(Extra&&... extra) const
    {
        return Variant(std::shared_ptr<AutomationObject>(std::make_shared<T>(state_, std::forward<Extra>(extra)...)));
    }

    static const Variant& PutValue(const Arguments& args)
    {
        RequireArguments(args, 1, QStringLiteral("A property put"));
        return args.front();
    }

    std::shared_ptr<ServerState> state_;

private:
    QString path_;
};

class RangeObject : public ServerObject {
public:
    RangeObject(std::shared_ptr<ServerState> state, std::shared_ptr<SheetModel> sheet, CellRect area, bool columns)
        : ServerObject(std::move(state), QStringLiteral("Range")), sheet_(std::move(sheet)), area_(area),
          columns_(columns)
    {}
    const SheetModel* Sheet() const { return sheet_.get(); }
    const CellRect& Area() const { return area_; }

protected:
    Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        if (MemberIs(member, "Value") && kind == InvokeKind::PropertyPut) {
            PutValues(PutValue(args));
            return {};
        }
        if (MemberIs(member, "Columns") && kind == InvokeKind::PropertyGet && args.empty())
            return Make<RangeObject>(sheet_, area_, true);
        if (MemberIs(member, "AutoFit") && kind == InvokeKind::Method && args.empty()) {
            AutoFit();
            return {};
        }
        if (MemberIs(member, "HorizontalAlignment") && kind == InvokeKind::PropertyPut) {
            sheet_->alignments.push_back({area_, Alignment(PutValue(args).ToInt32())});
            return {};
        }
        ThrowUnknownMember(*this, member, kind);
    }

private:
    static QString CellText(const Variant& value)
    {
        switch (value.GetKind()) {
        case Variant::Kind::Empty:
            return {};
        case Variant::Kind::Text:
            break;
        case Variant::Kind::Int32:
            return QString::number(value.ToInt32());
        case Variant::Kind::Bool:
            return value.ToBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        default:
            throw AutomationError(QStringLiteral("A cell cannot hold %1").arg(value.Describe()));
        }
        if (value.ToText().size() > kCellMaxChars)
            throw AutomationError(QStringLiteral("A cell holds at most %1 characters").arg(kCellMaxChars));
        return value.ToText();
    }

    // A scalar fills the whole range; an array fills it from its top left
    // corner, and range cells beyond the array get #N/A, as the spreadsheet does.
    void PutValues(const Variant& value)
    {
        if (value.GetKind() == Variant::Kind::Array) {
            PutArray(value.ToArray());
            return;
        }
        sheet_->typing = std::make_shared<const CellTyping>();
        const QString text = CellText(value);
        std::vector<QString> texts;
        for (int row = area_.top; row <= area_.bottom; ++row) {
            texts.assign(static_cast<std::size_t>(area_.right - area_.left + 1), text);
            sheet_->SetCells(row, area_.left, texts);
        }
    }

    void PutArray(const VariantArray& array)
    {
        sheet_->typing = std::make_shared<const CellTyping>();
        static const QString notAvailable = QStringLiteral("#N/A");
        std::vector<QString> texts(static_cast<std::size_t>(area_.right - area_.left + 1));
        for (int row = area_.top; row <= area_.bottom; ++row) {
            const int i = row - area_.top;
            if (PutLeavesRowAsItIs(array, i, row))
                continue;
            for (int col = area_.left; col <= area_.right; ++col) {
                const int j = col - area_.left;
                const bool inside = i < array.Rows() && j < array.Cols();
                texts[j] = inside ? CellText(array.At(i, j)) : notAvailable;
            }
            sheet_->SetCells(row, area_.left, texts);
        }
    }

    // A sheet-high block holds a few rows of texts over many empty ones: an
    // empty array row changes nothing where the sheet has no texts yet, and
    // going through its cells would cost the whole block's size.
    bool PutLeavesRowAsItIs(const VariantArray& array, int i, int row) const
    {
        const bool rowInsideArray = i < array.Rows() && area_.right - area_.left < array.Cols();
        return rowInsideArray && i >= array.StoredRows() && row > static_cast<int>(sheet_->rows.size());
    }

    // Fits each column to the longest text of the range in it; a column with no
    // text goes back to the standard width.
    void AutoFit()
    {
        if (!columns_)
            throw AutomationError(QStringLiteral("AutoFit method of Range class failed"));
        const std::vector<int> widest = WidestTextPixels();
        for (int col = area_.left; col <= area_.right; ++col) {
            const int pixels = widest[col - area_.left];
            if (pixels > 0)
                sheet_->columnWidths[col] = ColumnWidthForPixels(pixels);
            else
                sheet_->columnWidths.erase(col);
        }
    }

    // Row by row, as the sheet keeps its texts; the width grows with the
    // pixels, so the widest text gives the column's width.
    std::vector<int> WidestTextPixels() const
    {
        std::vector<int> widest(static_cast<std::size_t>(area_.right - area_.left + 1), 0);
        const int lastRow = std::min(area_.bottom, static_cast<int>(sheet_->rows.size()));
        for (int row = area_.top; row <= lastRow; ++row) {
            const auto& cells = sheet_->rows[row - 1];
            const int lastCol = std::min(area_.right, static_cast<int>(cells.size()));
            for (int col = area_.left; col <= lastCol; ++col) {
                int& pixels = widest[col - area_.left];
                pixels = std::max(pixels, TextPixels(cells[col - 1]));
            }
        }
        return widest;
    }

    static lxw_format_alignments Alignment(std::int32_t value)
    {
        switch (value) {
        case 1:
            return LXW_ALIGN_NONE;
        case 2:
        case xlHAlignLeft:
            return LXW_ALIGN_LEFT;
        case 3:
        case xlHAlignCenter:
            return LXW_ALIGN_CENTER;
        case 4:
        case xlHAlignRight:
            return LXW_ALIGN_RIGHT;
        case 5:
            return LXW_ALIGN_FILL;
        case 6:
        case -4130:
            return LXW_ALIGN_JUSTIFY;
        case 7:
            return LXW_ALIGN_CENTER_ACROSS;
        case -4117:
            return LXW_ALIGN_DISTRIBUTED;
        default:
            throw AutomationError(QStringLiteral("Unable to set the HorizontalAlignment to %1").arg(value));
        }
    }

    std::shared_ptr<SheetModel> sheet_;
    CellRect area_;
    bool columns_;
};

class WorksheetObject : public ServerObject {
public:
    WorksheetObject(std::shared_ptr<ServerState> state, std::shared_ptr<WorkbookModel> workbook,
                    std::shared_ptr<SheetModel> sheet)
        : ServerObject(std::move(state), QStringLiteral("Worksheet")), workbook_(std::move(workbook)),
          sheet_(std::move(sheet))
    {}
    const SheetModel* Sheet() const { return sheet_.get(); }

protected:
    Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        if (MemberIs(member, "Name") && kind == InvokeKind::PropertyGet && args.empty())
            return Variant(sheet_->name);
        if (MemberIs(member, "Name") && kind == InvokeKind::PropertyPut) {
            Rename(PutValue(args).ToText());
            return {};
        }
        if (MemberIs(member, "Cells") && kind == InvokeKind::PropertyGet)
            return Cells(args);
        if (MemberIs(member, "Range") && kind == InvokeKind::PropertyGet)
            return Range(args);
        ThrowUnknownMember(*this, member, kind);
    }

private:
    void Rename(const QString& name)
    {
        static const QString forbidden = QStringLiteral("[]:*?/\\");
        const bool badChar = std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
        if (name.isEmpty() || name.size() > 31 || badChar || name.startsWith(QLatin1Char('\'')) ||
            name.endsWith(QLatin1Char('\'')))
            throw AutomationError(QStringLiteral("Invalid sheet name \"%1\"").arg(name));
        if (workbook_->FindSheet(name, sheet_.get()))
            throw AutomationError(QStringLiteral("That name is already taken: \"%1\"").arg(name));
        sheet_->name = name;
    }

    Variant Cells(const Arguments& args) const
    {
        RequireArguments(args, 2, QStringLiteral("Cells"));
        const int row = args[0].ToInt32();
        const int col = args[1].ToInt32();
        if (row < 1 || row > kSheetMaxRows || col < 1 || col > kSheetMaxCols)
            throw AutomationError(QStringLiteral("Cells(%1, %2) lies outside the sheet").arg(row).arg(col));
        return Make<RangeObject>(sheet_, CellRect{row, col, row, col}, false);
    }

    // Range(first corner, second corner): the rectangle spanning both ranges,
    // which must belong to this sheet.
    Variant Range(const Arguments& args) const
    {
        RequireArguments(args, 2, QStringLiteral("Range"));
        const auto* first = dynamic_cast<const RangeObject*>(args[0].ToObject().get());
        const auto* second = dynamic_cast<const RangeObject*>(args[1].ToObject().get());
        if (!first || !second || first->Sheet() != sheet_.get() || second->Sheet() != sheet_.get())
            throw AutomationError(QStringLiteral("Method Range of object Worksheet failed"));
        const CellRect& a = first->Area();
        const CellRect& b = second->Area();
        const CellRect span{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                            std::max(a.right, b.right)};
        return Make<RangeObject>(sheet_, span, false);
    }

    std::shared_ptr<WorkbookModel> workbook_;
    std::shared_ptr<SheetModel> sheet_;
};

class WorksheetsObject : public ServerObject {
public:
    WorksheetsObject(std::shared_ptr<ServerState> state, std::shared_ptr<WorkbookModel> workbook)
        : ServerObject(std::move(state), QStringLiteral("Worksheets")), workbook_(std::move(workbook))
    {}

protected:
    Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        if (MemberIs(member, "Count") && kind == InvokeKind::PropertyGet && args.empty())
            return Variant(static_cast<std::int32_t>(workbook_->sheets.size()));
        if (MemberIs(member, "Item") && kind == InvokeKind::PropertyGet)
            return Item(args);
        if (MemberIs(member, "Add") && kind == InvokeKind::Method)
            return Add(args);
        ThrowUnknownMember(*this, member, kind);
    }

private:
    Variant Item(const Arguments& args) const
    {
        RequireArguments(args, 1, QStringLiteral("Item"));
        const Variant& key = args.front();
        int index = -1;
        if (key.GetKind() == Variant::Kind::Text) {
            for (std::size_t i = 0; i < workbook_->sheets.size(); ++i)
                if (workbook_->sheets[i]->name.compare(key.ToText(), Qt::CaseInsensitive) == 0)
                    index = static_cast<int>(i);
        } else {
            index = key.ToInt32() - 1;
        }
        if (index < 0 || index >= static_cast<int>(workbook_->sheets.size()))
            throw AutomationError(QStringLiteral("Subscript out of range: %1").arg(key.Describe()));
        return Make<WorksheetObject>(workbook_, workbook_->sheets[index]);
    }

    // Add(Before, After): one new sheet before or after the given one; with
    // neither, before the first, as the spreadsheet does.
    Variant Add(const Arguments& args)
    {
        const Variant before = OptionalArgument(args, 0);
        const Variant after = OptionalArgument(args, 1);
        const Variant count = OptionalArgument(args, 2);
        const Variant type = OptionalArgument(args, 3);
        if (args.size() > 4 || (!count.IsEmpty() && count.ToInt32() != 1) ||
            (!type.IsEmpty() && type.ToInt32() != xlWBATWorksheet) || (!before.IsEmpty() && !after.IsEmpty()))
            throw AutomationError(QStringLiteral("Add method of Sheets class failed"));
        int position = 0;
        if (!before.IsEmpty())
            position = PositionOf(before);
        else if (!after.IsEmpty())
            position = PositionOf(after) + 1;
        auto sheet = workbook_->NewSheet();
        workbook_->sheets.insert(workbook_->sheets.begin() + position, sheet);
        return Make<WorksheetObject>(workbook_, sheet);
    }

    int PositionOf(const Variant& reference) const
    {
        const auto* worksheet = dynamic_cast<const WorksheetObject*>(reference.ToObject().get());
        const int index = worksheet ? workbook_->IndexOf(worksheet->Sheet()) : -1;
        if (index < 0)
            throw AutomationError(QStringLiteral("Add method of Sheets class failed: no such sheet here"));
        return index;
    }

    std::shared_ptr<WorkbookModel> workbook_;
};

class WorkbookObject : public ServerObject {
public:
    WorkbookObject(std::shared_ptr<ServerState> state, std::shared_ptr<WorkbookModel> workbook)
        : ServerObject(std::move(state), QStringLiteral("Workbook")), workbook_(std::move(workbook))
    {}

protected:
    Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        if (MemberIs(member, "Worksheets") && kind == InvokeKind::PropertyGet && args.empty())
            return Make<WorksheetsObject>(workbook_);
        if (MemberIs(member, "SaveAs") && kind == InvokeKind::Method) {
            // Only the file name is honoured: the file is always an .xlsx workbook.
            if (args.empty() ||
                std::any_of(args.begin() + 1, args.end(), [](const Variant& a) { return !a.IsMissing(); }))
                throw AutomationError(QStringLiteral("SaveAs takes the file name only"));
            SaveWorkbook(*workbook_, args.front().ToText(), state_->readOnly);
            return {};
        }
        ThrowUnknownMember(*this, member, kind);
    }

private:
    std::shared_ptr<WorkbookModel> workbook_;
};

class WorkbooksObject : public ServerObject {
public:
    explicit WorkbooksObject(std::shared_ptr<ServerState> state)
        : ServerObject(std::move(state), QStringLiteral("Workbooks"))
    {}

protected:
    Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        auto& workbooks = state_->workbooks;
        if (MemberIs(member, "Count") && kind == InvokeKind::PropertyGet && args.empty())
            return Variant(static_cast<std::int32_t>(workbooks.size()));
        if (MemberIs(member, "Add") && kind == InvokeKind::Method) {
            const Variant sheetKind = OptionalArgument(args, 0);
            if (args.size() > 1 || (!sheetKind.IsEmpty() && sheetKind.ToInt32() != xlWBATWorksheet))
                throw AutomationError(QStringLiteral("Add method of Workbooks class failed"));
            auto workbook = std::make_shared<WorkbookModel>();
            workbook->sheets.push_back(workbook->NewSheet());
            workbooks.push_back(workbook);
            return Make<WorkbookObject>(workbook);
        }
        if (MemberIs(member, "Item") && kind == InvokeKind::PropertyGet) {
            RequireArguments(args, 1, QStringLiteral("Item"));
            const int index = args.front().ToInt32();
            if (index < 1 || index > static_cast<int>(workbooks.size()))
                throw AutomationError(QStringLiteral("Subscript out of range: %1").arg(index));
            return Make<WorkbookObject>(workbooks[index - 1]);
        }
        ThrowUnknownMember(*this, member, kind);
    }
};

class ApplicationObject : public ServerObject {
public:
    explicit ApplicationObject(std::shared_ptr<ServerState> state)
        : ServerObject(std::move(state), QStringLiteral("Application"))
    {}

protected:
    Variant Dispatch(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        if (MemberIs(member, "Workbooks") && kind == InvokeKind::PropertyGet && args.empty())
            return Make<WorkbooksObject>();
        if (MemberIs(member, "Visible"))
            return Flag(state_->visible, kind, args);
        if (MemberIs(member, "DisplayAlerts"))
            return Flag(state_->displayAlerts, kind, args);
        if (MemberIs(member, "Quit") && kind == InvokeKind::Method && args.empty()) {
            // Unsaved work is dropped without a question; every object still
            // held by a client fails from now on.
            state_->workbooks.clear();
            state_->quit = true;
            return {};
        }
        ThrowUnknownMember(*this, member, kind);
    }

private:
    Variant Flag(bool& flag, InvokeKind kind, const Arguments& args)
    {
        if (kind == InvokeKind::PropertyGet && args.empty())
            return Variant(flag);
        if (kind == InvokeKind::PropertyPut) {
            flag = PutValue(args).ToBool();
            return {};
        }
        ThrowUnknownMember(*this, QStringLiteral("Visible/DisplayAlerts"), kind);
    }
};

} // namespace

double FittedColumnWidth(const QString& text)
{
    return ColumnWidthForPixels(TextPixels(text));
}

ObjectRef XlsxServerFactory::GetActiveObject(const QString& progId)
{
    throw AutomationError(QStringLiteral("No running instance of \"%1\"").arg(progId));
}

ObjectRef XlsxServerFactory::CreateObject(const QString& progId)
{
    if (progId != kSpreadsheetProgId)
        throw AutomationError(QStringLiteral("Invalid class string \"%1\"").arg(progId));
    auto state = std::make_shared<ServerState>();
    state->readOnly = readOnly_;
    return ObjectRef(std::make_shared<ApplicationObject>(std::move(state)));
}
