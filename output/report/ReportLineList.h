#pragma once
// The strings band's line list: every line kept as UTF-8 in large shared
// blocks, one entry of 12 bytes per line. The report of a full archive (131 071
// lines of mostly digits and blanks) takes about 15 MB here, against 34 MB as
// a QStringList; each line becomes a QString again only when it is printed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

class ReportLineList {
public:
    ReportLineList() = default;
    ReportLineList(const QStringList& lines); // NOLINT: a text list is a line list

    void reserve(qsizetype lines);
    void append(QStringView line);

    qsizetype size() const { return static_cast<qsizetype>(lines_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    // The line, or an empty text outside the list.
    QString value(qsizetype index) const;
    QString operator[](qsizetype index) const { return value(index); }
    QString last() const { return value(size() - 1); }
    QStringList mid(qsizetype first, qsizetype count = -1) const;
    operator QStringList() const; // NOLINT: read as a text list where one is expected

private:
    struct Line {
        std::uint32_t Block;
        std::uint32_t Offset;
        std::uint32_t Length;
    };
    std::vector<QByteArray> blocks_;
    std::vector<Line> lines_;
};
