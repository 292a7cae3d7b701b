/*
 * Reads a workbook back into the archive table's texts. WorkbookParts unpacks and checks the
 * archive. Then the shared strings, the styles' number formats and the sheet list (the workbook
 * part plus its relationships) are parsed. SheetCells turns each sheet into rows of texts, showing
 * numbers through their style's format, and the rows of all sheets are stacked in sheet order. The
 * table is filled only when the very first cell is kNumberHeader, so a damaged or foreign workbook
 * leaves it as it was. The second overload then builds the typed archive from the filled table.
 */
#include "output/spreadsheet/WorkbookReading.h"

#include "output/spreadsheet/WorkbookCheck.h"
#include "texts/MainTexts.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <vector>

namespace {

using Parts = std::map<QString, QByteArray>;

// The first day of the spreadsheet's serials that counts right (before it
// lies a 29 February 1900 that never was); the writer writes none earlier.
const qint64 kSerialZero = QDate(1899, 12, 30).toJulianDay();

// part is the resolved part path, or empty when the sheet's relation id has no target in the
// relationships.
struct Sheet {
    QString name;
    QString part; // "xl/worksheets/sheet1.xml"
};

// The format's own escape of a character, "_xHHHH_", undone in one pass, so
// "_x005F_x0041_" (a literal "_x0041_" as written) comes back as written.
QString Unescaped(const QString& text)
{
    // No "_x" anywhere means nothing to undo, so the text is returned as it came.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        // A match needs seven characters "_xHHHH_": in "_x0041_" the four digits parse as hex
        // 0x41, giving 'A', and i skips the rest. In "_x005F_x0041_" the first match gives '_' and
        // jumps past it, so "x0041_" no longer starts with '_' and is copied as it stands.
        const ushort code = i + 7 <= text.size() && text[i] == QLatin1Char('_') && text[i + 1] == QLatin1Char('x') &&
                                    text[i + 6] == QLatin1Char('_')
                                ? text.mid(i + 2, 4).toUShort(&ok, 16)
                                : 0;
        if (ok) {
            plain += QChar(code);
            i += 6;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// Every "t" element's text inside the current element (a string of runs is
// their texts in order; phonetic hints are left out).
QString TextOfElement(QXmlStreamReader& xml)
{
    QString text;
    // depth starts at 1 for the element the caller has already opened. readElementText and
    // skipCurrentElement consume their own end tags, so only other elements' ends lower it, and
    // the loop stops just after the caller's element closes.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return Unescaped(text);
}

std::vector<QString> SharedStrings(const QByteArray& part)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(part);
    // A string's position in the vector is the index that cells of type "s" give in their value.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.push_back(TextOfElement(xml));
    return strings;
}

// The number format of each cell style, by the style's index.
std::vector<QString> StyleFormats(const QByteArray& part)
{
    // The built-in formats a writer may refer to by number.
    std::map<int, QString> codes = {{0, QStringLiteral("General")}, {1, QStringLiteral("0")},
                                    {2, QStringLiteral("0.00")},    {14, QStringLiteral("m/d/yy")},
                                    {20, QStringLiteral("h:mm")},   {21, QStringLiteral("h:mm:ss")},
                                    {45, QStringLiteral("mm:ss")},  {49, QStringLiteral("@")}};
    // formats[i] belongs to the i-th xf inside cellXfs, the number a cell gives in its "s"
    // attribute. numFmt entries must come before cellXfs, as they are looked up when each xf is
    // met. An id with no known code maps to an empty code.
    std::vector<QString> formats;
    QXmlStreamReader xml(part);
    // Keeps xf elements of other lists, such as cellStyleXfs, out of the cell styles.
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("numFmt"))
                codes[attributes.value(QLatin1String("numFmtId")).toInt()] =
                    attributes.value(QLatin1String("formatCode")).toString();
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellFormats = true;
            else if (inCellFormats && xml.name() == QLatin1String("xf"))
                formats.push_back(codes[attributes.value(QLatin1String("numFmtId")).toInt()]);
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    return formats;
}

// The workbook's sheets in their order, each with its part's name.
std::vector<Sheet> Sheets(const Parts& parts)
{
    std::map<QString, QString> targets;
    // Without the relationships part the reader parses nothing, and every sheet gets an empty
    // part.
    QXmlStreamReader relations(parts.count(QStringLiteral("xl/_rels/workbook.xml.rels"))
                                   ? parts.at(QStringLiteral("xl/_rels/workbook.xml.rels"))
                                   : QByteArray());
    while (!relations.atEnd())
        if (relations.readNext() == QXmlStreamReader::StartElement &&
            relations.name() == QLatin1String("Relationship")) {
            const QString target = relations.attributes().value(QLatin1String("Target")).toString();
            // An absolute target "/xl/worksheets/sheet1.xml" loses its slash; a relative
            // "worksheets/sheet1.xml" is taken from the "xl/" folder.
            targets[relations.attributes().value(QLatin1String("Id")).toString()] =
                target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    std::vector<Sheet> sheets;
    QXmlStreamReader workbook(parts.at(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd())
        if (workbook.readNext() == QXmlStreamReader::StartElement && workbook.name() == QLatin1String("sheet")) {
            const auto attributes = workbook.attributes();
            QString relation;
            // Matched by local name, so the relation attribute is found whatever prefix its
            // namespace has.
            for (const QXmlStreamAttribute& attribute : attributes)
                if (attribute.name() == QLatin1String("id"))
                    relation = attribute.value().toString();
            sheets.push_back({attributes.value(QLatin1String("name")).toString(), targets[relation]});
        }
    return sheets;
}

// "C12" as 0-based column and row; false when it is no cell name.
bool CellPlace(QStringView name, int& col, int& row)
{
    col = 0;
    qsizetype at = 0;
    // Letters count in base 26 with A as 1: "AA1" gives 1*26+1 = 27, so column 26 after the
    // decrement. The cap stops the sum before it can overflow, and leftover letters then make the
    // row parse fail.
    while (at < name.size() && name[at] >= QLatin1Char('A') && name[at] <= QLatin1Char('Z') && col < 20000)
        col = col * 26 + (name[at++].unicode() - 'A' + 1);
    bool ok = false;
    row = name.mid(at).toInt(&ok);
    // at == 0 rejects names without a leading capital, such as "$C$12" or "c12"; col above 16384
    // lies past the format's last column.
    if (at == 0 || !ok || row < 1 || col > 16384)
        return false;
    --col;
    --row;
    return true;
}

// A spreadsheet format code of a date or a time ("dd.mm.yyyy", "m\/d\/yy",
// "hh:mm:ss") as a Qt pattern; empty for any other. "m" is minutes right
// after an hour or right before a second, as the spreadsheet reads it.
QString PatternOfFormat(const QString& code, bool& isTime)
{
    QString plain;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // An escaped character becomes a quoted Qt literal ("m\/d" gives "m'/'d"). Any quoted text
        // or bracket makes the code no date or time at all.
        if (code[i] == QLatin1Char('\\') && i + 1 < code.size())
            plain += QLatin1Char('\'') + code[++i] + QLatin1Char('\'');
        else if (code[i] == QLatin1Char('"') || code[i] == QLatin1Char('['))
            return {};
        else
            plain += code[i];
    }
    const bool hasDate = plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y'));
    isTime = plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'));
    if (!hasDate && !isTime)
        return {};
    QString pattern = plain;
    // Each m of a run takes the nearest letter before and after the run, skipping separators. In
    // "hh:mm:ss" the h before makes it minutes. In "dd.mm.yyyy" neither an h before nor an s after
    // is found, so it becomes the month "MM".
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] != QLatin1Char('m'))
            continue;
        qsizetype before = i;
        while (before > 0 && plain[before - 1] == QLatin1Char('m'))
            --before;
        qsizetype after = i;
        while (after < plain.size() && plain[after] == QLatin1Char('m'))
            ++after;
        QChar previous, next;
        for (qsizetype k = before; k-- > 0 && previous.isNull();)
            if (plain[k].isLetter())
                previous = plain[k];
        for (qsizetype k = after; k < plain.size() && next.isNull(); ++k)
            if (plain[k].isLetter())
                next = plain[k];
        const bool minutes = previous == QLatin1Char('h') || next == QLatin1Char('s');
        pattern[i] = minutes ? QLatin1Char('m') : QLatin1Char('M');
    }
    return pattern;
}

// A number cell's text as its format shows it, with a decimal point.
QString NumberText(double value, const QString& code)
{
    bool isTime = false;
    const QString pattern = PatternOfFormat(code, isTime);
    if (!pattern.isEmpty() && !isTime) {
        // The whole days of the serial count from kSerialZero: 42507 gives 17 May 2016. The C
        // locale keeps names and digits independent of the user's settings.
        const QDate date = QDate::fromJulianDay(kSerialZero + static_cast<qint64>(std::floor(value)));
        return QLocale::c().toString(date, pattern);
    }
    if (!pattern.isEmpty()) {
        // Only the fraction of a day counts: 0.5 gives 43200 seconds, or 12:00:00. The modulo
        // turns a fraction that rounds to a whole day into 00:00:00.
        const int seconds = static_cast<int>(std::lround((value - std::floor(value)) * 86400)) % 86400;
        return QLocale::c().toString(QTime(0, 0).addSecs(seconds), pattern);
    }
    // "0" gives no decimals. "0.0000" (six characters, five zeros) gives four, so 0.0576 stays
    // "0.0576".
    if (code == QLatin1String("0") ||
        (code.startsWith(QLatin1String("0.")) && code.count(QLatin1Char('0')) == code.size() - 1))
        return QString::number(value, 'f', code == QLatin1String("0") ? 0 : static_cast<int>(code.size() - 2));
    // Fifteen significant digits hide binary noise: a stored 0.30000000000000004 comes back as
    // "0.3".
    return QString::number(value, 'g', 15);
}

// The cells of one sheet, as rows of texts up to its last row with a cell.
class SheetCells {
public:
    // Keeps references only, so strings and formats must outlive the reader, as they do in
    // ReadArchiveWorkbook.
    SheetCells(const std::vector<QString>& strings, const std::vector<QString>& formats)
        : strings_(strings), formats_(formats)
    {}

    // False with cause when the sheet is none this writer wrote.
    bool Read(const QByteArray& part, QString& cause)
    {
        QXmlStreamReader xml(part);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("c") &&
                !Cell(xml, cause))
                return false;
        // The reader stops at the first malformed token; its message becomes the cause.
        if (xml.hasError()) {
            cause = xml.errorString();
            return false;
        }
        return true;
    }

    // rows[r][c], 0-based and ragged: a row reaches only as far as its last cell with text, and
    // rows without any stay empty.
    std::vector<std::vector<QString>> rows;

private:
    bool Cell(QXmlStreamReader& xml, QString& cause)
    {
        const auto attributes = xml.attributes();
        int col = 0, row = 0;
        if (!CellPlace(attributes.value(QLatin1String("r")), col, row)) {
            cause = QStringLiteral("a cell without its place");
            return false;
        }
        const QStringView type = attributes.value(QLatin1String("t"));
        // A missing "s" parses as 0, so the cell takes the first style's format.
        const int style = attributes.value(QLatin1String("s")).toInt();
        QString value, inlineText;
        // Reads to this cell's own end tag, so a formula's "f" element is passed over and only its
        // value is kept.
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("is"))
                inlineText = TextOfElement(xml);
        }
        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            if (!ok || index < 0 || index >= static_cast<qsizetype>(strings_.size())) {
                cause = QStringLiteral("a shared string that is not there");
                return false;
            }
            text = strings_[static_cast<std::size_t>(index)];
        } else if (type == QLatin1String("inlineStr")) {
            text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            // A formula's text, or an error the spreadsheet shows ("#N/A").
            text = Unescaped(value);
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                cause = QStringLiteral("a number that is none");
                return false;
            }
            // A style index outside the styles gives an empty code, and with it the fifteen-digit
            // form.
            const QString code = style >= 0 && style < static_cast<int>(formats_.size())
                                     ? formats_[static_cast<std::size_t>(style)]
                                     : QString();
            text = NumberText(number, code);
        }
        Put(row, col, text);
        return true;
    }

    void Put(int row, int col, const QString& text)
    {
        // Empty texts are never stored, so they never lengthen a row.
        if (text.isEmpty())
            return;
        if (row >= static_cast<int>(rows.size()))
            rows.resize(static_cast<std::size_t>(row) + 1);
        std::vector<QString>& cells = rows[static_cast<std::size_t>(row)];
        if (col >= static_cast<int>(cells.size()))
            cells.resize(static_cast<std::size_t>(col) + 1);
        cells[static_cast<std::size_t>(col)] = text;
    }

    const std::vector<QString>& strings_;
    const std::vector<QString>& formats_;
};

// A missing part reads as no bytes, so a workbook without shared strings or styles still reads,
// with empty lists.
QByteArray PartOr(const Parts& parts, const QString& name)
{
    const auto found = parts.find(name);
    return found == parts.end() ? QByteArray() : found->second;
}

} // namespace

WorkbookReading ReadArchiveWorkbook(const QByteArray& bytes, GridData& table, QString& cause)
{
    Parts parts;
    // A damaged archive, or one whose parts unpack to more than the limit, stops here with the
    // check's cause.
    cause = WorkbookParts(bytes, parts, kMaxWorkbookUnpackedBytes);
    if (!cause.isEmpty())
        return WorkbookReading::Damaged;
    const std::vector<QString> strings = SharedStrings(PartOr(parts, QStringLiteral("xl/sharedStrings.xml")));
    const std::vector<QString> formats = StyleFormats(PartOr(parts, QStringLiteral("xl/styles.xml")));
    std::vector<std::vector<QString>> rows;
    // Sheets are stacked in order: a later sheet's first row, including any leading empty rows,
    // follows the previous sheet's last row with a cell.
    for (const Sheet& sheet : Sheets(parts)) {
        if (!parts.count(sheet.part)) {
            cause = QStringLiteral("no part of the sheet %1").arg(sheet.name);
            return WorkbookReading::Damaged;
        }
        SheetCells cells(strings, formats);
        if (!cells.Read(parts.at(sheet.part), cause)) {
            cause = sheet.name + QStringLiteral(": ") + cause;
            return WorkbookReading::Damaged;
        }
        for (auto& row : cells.rows)
            rows.push_back(std::move(row));
    }
    // Only the first cell of the first stacked row decides whether the workbook is an archive.
    if (rows.empty() || rows.front().empty() || rows.front().front() != kNumberHeader)
        return WorkbookReading::NotArchive;
    // The header row sets the column count: later cells beyond it are dropped, and shorter rows
    // are padded with empty texts.
    const int columns = static_cast<int>(rows.front().size());
    table.SetColCount(columns);
    table.SetRowCount(static_cast<int>(rows.size()));
    table.ClearRowTags();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const std::vector<QString>& cells = rows[static_cast<std::size_t>(row)];
        for (int col = 0; col < columns; ++col)
            table.SetCell(col, row,
                          col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)] : QString());
    }
    return WorkbookReading::Read;
}

WorkbookReading ReadArchiveWorkbook(const QByteArray& bytes, const QString& fileName, GridData& table, Archive& archive,
                                    QString& cause)
{
    // The archive is built only from a table that was filled; on Damaged or NotArchive it is left
    // as it was.
    const WorkbookReading reading = ReadArchiveWorkbook(bytes, table, cause);
    if (reading == WorkbookReading::Read)
        archive = ReadTableArchive(table, ArchiveSource::Workbook, fileName);
    return reading;
}
