#include "Records.h"

#include "Checksums.h"
#include "CodePage1251.h"
#include "GridData.h"
#include "Globals.h"
#include "Locale.h"

#include <QByteArray>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

float ReadF32(const std::uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteF32(std::uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof value);
}

int LangIndex()
{
    return Lang == 1 ? 1 : 0;
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int DigitsValue(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i)
        value = value * 10 + (text.at(i).unicode() - '0');
    return value;
}

double CellNumber(const QString& text)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0.0;
}

} // namespace

// ---- Version answer and firmware generation -------------------------------

QString DecodeVersionText(const std::uint8_t* answer, int size)
{
    QByteArray bytes(reinterpret_cast<const char*>(answer), size);
    bytes.replace('\0', ' ');
    return FromCp1251(bytes);
}

std::optional<FirmwareDate> FirmwareDateOf(const QString& versionText)
{
    if (versionText.size() < 10)
        return std::nullopt;
    const QString date = versionText.right(10);
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!IsAsciiDigit(date.at(i)))
            return std::nullopt;
    return FirmwareDate{DigitsValue(date, 0, 2), DigitsValue(date, 3, 2), DigitsValue(date, 6, 4)};
}

int GenerationScore(const FirmwareDate& date)
{
    return date.Day + 30 * date.Month + 365 * date.Year;
}

std::uint8_t GenerationOf(const QString& versionText)
{
    const auto date = FirmwareDateOf(versionText);
    if (!date)
        return 0;
    return GenerationScore(*date) >= GenerationScore(kNewGenerationSince) ? 1 : 0;
}

std::uint8_t GenerationOfAnswer(const std::uint8_t* answer, int size)
{
    return GenerationOf(DecodeVersionText(answer, size));
}

// ---- Index block ----------------------------------------------------------

std::uint32_t CountRecords(const std::uint8_t* bitmap, int words)
{
    std::uint32_t count = 0;
    for (int i = 0; i < words; ++i)
        count += static_cast<std::uint32_t>(std::popcount(ReadU32(bitmap + 4 * i)));
    return count;
}

bool IndexBlock::IsValid(const std::uint8_t* block, bool newGeneration)
{
    if (newGeneration)
        return Crc32WordsMatches(block, kCrcOffsetNew);
    return HasBlockMarker(block + kMarkerOffsetOld);
}

std::uint32_t IndexBlock::RecordCount(const std::uint8_t* block, bool newGeneration)
{
    return CountRecords(block, BitmapWords(newGeneration));
}

// ---- Archive record -------------------------------------------------------

ArchiveRecord ArchiveRecord::Decode(const std::uint8_t* bytes)
{
    ArchiveRecord record;
    record.Number = static_cast<std::int32_t>(ReadU32(bytes));
    record.Value = ReadF32(bytes + 4);
    record.RangeLow = ReadF32(bytes + 8);
    record.RangeHigh = ReadF32(bytes + 12);
    record.Second = bytes[16];
    record.Minute = bytes[17];
    record.Hour = bytes[18];
    record.Day = bytes[19];
    record.Month = bytes[20];
    record.Year = bytes[21];
    record.Material = bytes[22];
    return record;
}

QDate ArchiveRecord::Date() const
{
    return QDate(2000 + Year, Month, Day);
}

QTime ArchiveRecord::Time() const
{
    return QTime(Hour, Minute, Second);
}

QString MaterialNameText(std::uint8_t material)
{
    if (material <= 19)
        return MaterialNames[2 * material + LangIndex()];
    return QString::number(material + 1);
}

namespace {

// Makes the cells of archive rows. Texts that repeat from record to record (a
// material's name and range, the date of a measuring day) are made once and
// shared by every cell that shows them; a fill makes thousands of rows on the
// UI thread.
class ArchiveRowTexter {
public:
    explicit ArchiveRowTexter(bool newGeneration) : newGeneration_(newGeneration)
    {
        Formats().LongTimeFormat = QStringLiteral("hh:mm:ss");
    }

    // Hands each cell's text of the record's row to put, left to right.
    template <class Put>
    void Write(const ArchiveRecord& record, Put&& put)
    {
        put(QString::number(record.Number));
        put(Material(record.Material));
        if (!newGeneration_)
            put(Range(record.RangeLow, record.RangeHigh));
        put(FormatFixed(record.Value, 4));
        put(Date(record));
        const QTime time = record.Time();
        put(time.isValid() ? FormatLongTime(time) : kNotANumberText);
    }

private:
    const QString& Material(std::uint8_t material)
    {
        if (!materialKnown_[material]) {
            materials_[material] = MaterialNameText(material);
            materialKnown_[material] = true;
        }
        return materials_[material];
    }

    const QString& Range(float low, float high)
    {
        const std::uint64_t key = std::uint64_t{std::bit_cast<std::uint32_t>(low)} << 32 | std::bit_cast<std::uint32_t>(high);
        auto found = ranges_.find(key);
        if (found == ranges_.end())
            found = ranges_.emplace(key, FormatFixed(low, 2) + QStringLiteral(" - ") + FormatFixed(high, 2)).first;
        return found->second;
    }

    const QString& Date(const ArchiveRecord& record)
    {
        const std::uint32_t key = std::uint32_t{record.Year} << 16 | std::uint32_t{record.Month} << 8 | record.Day;
        auto found = dates_.find(key);
        if (found == dates_.end()) {
            const QDate date = record.Date();
            found = dates_.emplace(key, date.isValid() ? FormatShortDate(date) : kNotANumberText).first;
        }
        return found->second;
    }

    bool newGeneration_;
    std::array<QString, 256> materials_;
    std::array<bool, 256> materialKnown_{};
    std::unordered_map<std::uint64_t, QString> ranges_;
    std::unordered_map<std::uint32_t, QString> dates_;
};

// Rows are cut before the column change and added after it, so that no row is
// resized for the columns only to be dropped, and no new row twice.
void ShapeArchiveTable(GridData& grid, int rows, int cols)
{
    if (rows < grid.RowCount())
        grid.SetRowCount(rows);
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
}

} // namespace

QStringList ArchiveRowTexts(const ArchiveRecord& record, bool newGeneration)
{
    QStringList row;
    ArchiveRowTexter(newGeneration).Write(record, [&row](const QString& text) { row << text; });
    return row;
}

void FillArchiveTable(GridData& grid, const std::uint8_t* records, std::uint32_t count, bool newGeneration)
{
    if (count == 0) {
        // Shrinking to the header alone dropped the fixed row; the table keeps
        // its header texts and one empty row.
        grid.SetRowCount(1);
        grid.SetRowCount(2);
        grid.SetFixedRows(1);
        return;
    }
    const QStringList header = ArchiveHeaders(newGeneration ? 1 : 0);
    ShapeArchiveTable(grid, static_cast<int>(count) + 1, static_cast<int>(header.size()));
    if (grid.FixedRows() < 1)
        grid.SetFixedRows(1);
    for (int col = 0; col < header.size(); ++col)
        grid.SetCell(col, 0, header[col]);
    ArchiveRowTexter texter(newGeneration);
    for (std::uint32_t j = 0; j < count; ++j) {
        const int row = static_cast<int>(j) + 1;
        int col = 0;
        texter.Write(ArchiveRecord::Decode(records + ArchiveRecord::kSize * j),
                     [&](const QString& text) { grid.SetCell(col++, row, text); });
    }
}

// ---- Short names -----------------------------------------------------------

QString ReadShortName(const std::uint8_t* field, int fieldSize)
{
    const int length = static_cast<std::int8_t>(field[0]);
    if (length <= 0 || length >= fieldSize)
        return QString();
    return FromCp1251(reinterpret_cast<const char*>(field + 1), length);
}

void WriteShortName(std::uint8_t* field, int fieldSize, const QString& name)
{
    const QByteArray bytes = ToCp1251(name);
    const int room = fieldSize - 1;
    int copied = 0;
    while (copied < room && copied < bytes.size() && bytes[copied] != '\0') {
        field[1 + copied] = static_cast<std::uint8_t>(bytes[copied]);
        ++copied;
    }
    field[0] = static_cast<std::uint8_t>(copied);
    if (copied < room)
        field[1 + copied] = 0;
}

// ---- Material records ------------------------------------------------------

MaterialRecordOld MaterialRecordOld::Decode(const std::uint8_t* bytes)
{
    MaterialRecordOld record;
    record.HeatingPower = ReadF32(bytes + kPowerOffset);
    record.RangeMin = ReadF32(bytes + kRangeMinOffset);
    record.RangeMax = ReadF32(bytes + kRangeMaxOffset);
    record.NameRu = ReadShortName(bytes + kNameRuOffset, kNameField);
    record.NameEn = ReadShortName(bytes + kNameEnOffset, kNameField);
    return record;
}

bool MaterialRecordOld::IsValid(const std::uint8_t* bytes)
{
    return HasBlockMarker(bytes + kMarkerOffset);
}

void MaterialRecordOld::Build(std::uint8_t* bytes, const MaterialRecordOld& record)
{
    WriteF32(bytes + kPowerOffset, record.HeatingPower);
    WriteF32(bytes + kRangeMinOffset, record.RangeMin);
    WriteF32(bytes + kRangeMaxOffset, record.RangeMax);
    WriteShortName(bytes + kNameRuOffset, kNameField, record.NameRu);
    WriteShortName(bytes + kNameEnOffset, kNameField, record.NameEn);
    WriteU16(bytes + kMarkerOffset, kBlockMarker);
    WriteU16(bytes + kCrcOffset, Crc16(bytes, kCrcOffset));
}

MaterialRecordNew MaterialRecordNew::Decode(const std::uint8_t* bytes)
{
    MaterialRecordNew record;
    record.Coded = ReadF32(bytes + kCodedOffset);
    record.NameRu = ReadShortName(bytes + kNameRuOffset, kNameField);
    record.NameEn = ReadShortName(bytes + kNameEnOffset, kNameField);
    return record;
}

bool MaterialRecordNew::IsValid(const std::uint8_t* bytes)
{
    return Crc32WordsMatches(bytes, kCrcOffset);
}

void MaterialRecordNew::Build(std::uint8_t* bytes, const MaterialRecordNew& record)
{
    WriteF32(bytes + kCodedOffset, record.Coded);
    WriteShortName(bytes + kNameRuOffset, kNameField, record.NameRu);
    WriteShortName(bytes + kNameEnOffset, kNameField, record.NameEn);
    WriteU32(bytes + kCrcOffset, Crc32Words(bytes, kCrcOffset));
}

int MaterialCount(bool newGeneration)
{
    return newGeneration ? MaterialRecordNew::kCount : MaterialRecordOld::kCount;
}

int MaterialRecordSize(bool newGeneration)
{
    return newGeneration ? MaterialRecordNew::kSize : MaterialRecordOld::kSize;
}

int MaterialTableSize(bool newGeneration)
{
    return newGeneration ? MaterialRecordNew::kTableSize : MaterialRecordOld::kTableSize;
}

bool MaterialRecordIsValid(const std::uint8_t* table, int k, bool newGeneration)
{
    const std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
    return newGeneration ? MaterialRecordNew::IsValid(record) : MaterialRecordOld::IsValid(record);
}

void TakeMaterialNames(const std::uint8_t* table, bool newGeneration)
{
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        const std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
        if (newGeneration) {
            const auto material = MaterialRecordNew::Decode(record);
            MaterialNames[2 * k] = material.NameRu;
            MaterialNames[2 * k + 1] = material.NameEn;
        } else {
            const auto material = MaterialRecordOld::Decode(record);
            MaterialNames[2 * k] = material.NameRu;
            MaterialNames[2 * k + 1] = material.NameEn;
        }
    }
}

void ShapeMaterialsGridForNewGeneration(GridData& grid)
{
    grid.SetCell(2, 0, Tr(kExpectedValueHeader));
    grid.SetColCount(3);
    grid.SetRowCount(14);
}

void FillMaterialsGrid(GridData& grid, const std::uint8_t* table, bool newGeneration)
{
    grid.SetRowCount(21);
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        const std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
        const int row = k + 1;
        grid.SetCell(0, row, QString::number(k + 1));
        grid.SetCell(1, row, MaterialNames[2 * k + LangIndex()]);
        if (newGeneration) {
            const auto material = MaterialRecordNew::Decode(record);
            grid.SetCell(2, row, FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(material.Coded))));
        } else {
            const auto material = MaterialRecordOld::Decode(record);
            grid.SetCell(2, row, FormatFloat(QStringLiteral("0.00"), material.RangeMin));
            grid.SetCell(3, row, FormatFloat(QStringLiteral("0.00"), material.RangeMax));
            grid.SetCell(4, row, FormatFloat(QStringLiteral("0.000"), material.HeatingPower));
        }
    }
}

namespace {

// A number left as the read showed it goes back as the meter sent it: the
// grid shows two or three decimals, and turning that text into a number again
// would move the meter's own value by up to half a step (a coded 0.25 shows
// as an expected "0.04", which codes as 0.26).
float KeptOrEntered(const QString& cell, float stored, const QString& storedText, float entered)
{
    return cell == storedText ? stored : entered;
}

void BuildNewMaterial(std::uint8_t* record, const GridData& grid, int row, const QString (&names)[2])
{
    const MaterialRecordNew read = MaterialRecordNew::Decode(record);
    const QString cell = grid.Cell(2, row);
    MaterialRecordNew material;
    material.Coded = KeptOrEntered(cell, read.Coded,
                                   FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(read.Coded))),
                                   ExpectedToCoded(CellNumber(cell)));
    material.NameRu = names[0];
    material.NameEn = names[1];
    MaterialRecordNew::Build(record, material);
}

float OldNumber(const GridData& grid, int col, int row, float stored, const QString& pattern)
{
    const QString cell = grid.Cell(col, row);
    return KeptOrEntered(cell, stored, FormatFloat(pattern, stored), static_cast<float>(CellNumber(cell)));
}

void BuildOldMaterial(std::uint8_t* record, const GridData& grid, int row, const QString (&names)[2])
{
    const MaterialRecordOld read = MaterialRecordOld::Decode(record);
    MaterialRecordOld material;
    material.RangeMin = OldNumber(grid, 2, row, read.RangeMin, QStringLiteral("0.00"));
    material.RangeMax = OldNumber(grid, 3, row, read.RangeMax, QStringLiteral("0.00"));
    material.HeatingPower = OldNumber(grid, 4, row, read.HeatingPower, QStringLiteral("0.000"));
    material.NameRu = names[0];
    material.NameEn = names[1];
    MaterialRecordOld::Build(record, material);
}

} // namespace

void BuildMaterialTable(std::uint8_t* table, const GridData& grid, bool newGeneration)
{
    const int here = LangIndex();
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
        const int row = k + 1;
        QString names[2];
        names[here] = grid.Cell(1, row);
        names[1 - here] = MaterialNames[2 * k + (1 - here)];
        if (newGeneration)
            BuildNewMaterial(record, grid, row, names);
        else
            BuildOldMaterial(record, grid, row, names);
    }
}

// ---- Expected value coding -------------------------------------------------

long double RoundToStep(long double value, long double step)
{
    if (value > 0)
        return step * std::trunc(value / step + 0.5L);
    return step * std::trunc(value / step - 0.5L);
}

namespace {
// The step is the double nearest to 0.01, widened.
const long double kStep = static_cast<long double>(0.01);
} // namespace

float ExpectedToCoded(double expected)
{
    return static_cast<float>(RoundToStep(1.4L * expected + 0.2L, kStep));
}

long double CodedToExpected(float coded)
{
    return RoundToStep((coded - 0.2L) * (1.0L / 1.4L), kStep);
}

// ---- Clock -----------------------------------------------------------------

std::array<std::uint8_t, 6> ClockRecord(const QDateTime& localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return {static_cast<std::uint8_t>(time.second()), static_cast<std::uint8_t>(time.minute()),
        static_cast<std::uint8_t>(time.hour()), static_cast<std::uint8_t>(date.day()),
        static_cast<std::uint8_t>(date.month()), static_cast<std::uint8_t>((date.year() - 2000) & 0xFF)};
}

// ---- Screen images ---------------------------------------------------------

bool TScreenImageOld::Ink(int x, int y) const
{
    return (Bytes[static_cast<std::size_t>(kWidth * (y / 8) + x)] >> (y % 8)) & 1u;
}

std::uint16_t TScreenImageNew::Pixel(int x, int y) const
{
    return ReadU16(Bytes.data() + kRowBytes * y + 2 * x);
}
