/*
 * Reads a day from typed text and keeps a line edit's day in step with its text. ReadTypedDay
 * first tries a run of six or eight bare digits in the field order of the desktop's short date
 * pattern, and otherwise hands the text to DateForms' readers. The edit's constructor puts a
 * calendar inside a popup menu behind a trailing arrow action. A day picked there is written back
 * as text through SetDay, so every change, typed or picked, passes through Follow. Follow
 * recolours the text and emits DayChanged only when the day it reads differs from the last one.
 */
#include "windows/DayEdit.h"

#include "platform/Locale.h"
#include "tables/MeasurementReading.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QWidgetAction>

namespace {

// The order of day, month and year in a Qt date pattern: "dd.MM.yyyy" dMy,
// "M/d/yy" Mdy, "yyyy-MM-dd" yMd.
QString FieldOrder(const QString& pattern)
{
    QString order;
    for (const QChar c : pattern) {
        // Only an upper-case M counts as the month; a lower-case m stays m and is skipped, while D
        // and Y fold into d and y.
        const QChar field = c == QLatin1Char('M') ? c : c.toLower();
        if ((field == QLatin1Char('d') || field == QLatin1Char('M') || field == QLatin1Char('y')) &&
            !order.contains(field))
            order += field;
    }
    // A pattern that lacks any of the three fields falls back to dMy.
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

// Six or eight digits with no separator, the fields in the desktop's order.
QDate DigitsDay(const QString& text)
{
    if (text.size() != 6 && text.size() != 8)
        return {};
    for (const QChar c : text)
        if (!c.isDigit())
            return {};
    // Eight digits carry a four-digit year and six digits a two-digit one; day and month are two
    // digits either way.
    const int yearWidth = text.size() == 8 ? 4 : 2;
    int day = 0, month = 0, year = 0, at = 0;
    // With "dd.MM.yyyy" and "05032017" the order dMy takes 05, 03 and 2017, giving 5 March 2017;
    // with "M/d/yy" and "030517" the order Mdy gives month 3, day 5 and year 2017.
    for (const QChar field : FieldOrder(Formats().ShortDateFormat)) {
        const int width = field == QLatin1Char('y') ? yearWidth : 2;
        const int value = text.mid(at, width).toInt();
        at += width;
        if (field == QLatin1Char('d'))
            day = value;
        else if (field == QLatin1Char('M'))
            month = value;
        else
            year = yearWidth == 2 ? 2000 + value : value;
    }
    // An impossible combination such as month 13 gives an invalid date, which sends ReadTypedDay
    // on to the general readers.
    return QDate(year, month, day);
}

} // namespace

QDate ReadTypedDay(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // Bare digits are tried before the general readers; only an invalid result falls through to
    // them.
    const QDate digits = DigitsDay(text);
    return digits.isValid() ? digits : DateForms().Read(text);
}

TDayEdit::TDayEdit(QWidget* parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    CalendarMenu = new QMenu(this);
    Calendar = new QCalendarWidget(CalendarMenu);
    Calendar->setGridVisible(true);
    auto* holder = new QWidgetAction(CalendarMenu);
    holder->setDefaultWidget(Calendar);
    CalendarMenu->addAction(holder);
    CalendarAction = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(CalendarAction, &QAction::triggered, this, &TDayEdit::ShowCalendar);
    // A mouse click and an activation (Enter or a double-click) both close the menu and go through
    // SetDay, so the text changes and Follow updates the day and the signal.
    connect(Calendar, &QCalendarWidget::clicked, this, [this](const QDate& day) {
        CalendarMenu->hide();
        SetDay(day);
    });
    connect(Calendar, &QCalendarWidget::activated, this, [this](const QDate& day) {
        CalendarMenu->hide();
        SetDay(day);
    });
    connect(this, &QLineEdit::textChanged, this, &TDayEdit::Follow);
}

QDate TDayEdit::Day() const
{
    return shown_;
}

bool TDayEdit::Readable() const
{
    return readable_;
}

void TDayEdit::SetDay(const QDate& day)
{
    setText(day.isValid() ? FormatShortDate(day) : QString());
}

void TDayEdit::ShowCalendar()
{
    // The page opened is the month of the set day, else the month given by SetCalendarMonth, else
    // the current month.
    const QDate page = shown_.isValid() ? shown_ : calendarMonth_.isValid() ? calendarMonth_ : QDate::currentDate();
    if (shown_.isValid())
        Calendar->setSelectedDate(shown_);
    Calendar->setCurrentPage(page.year(), page.month());
    CalendarMenu->popup(mapToGlobal(QPoint(0, height())));
    Calendar->setFocus();
}

void TDayEdit::Follow()
{
    const QDate day = ReadTypedDay(text());
    // Empty text counts as readable ("any day"), so only non-empty text that reads as no day turns
    // red.
    const bool readable = text().trimmed().isEmpty() || day.isValid();
    if (readable != readable_) {
        readable_ = readable;
        QPalette colours = palette();
        // A default-built QPalette supplies the normal text colour when the text becomes readable
        // again.
        colours.setColor(QPalette::Text, readable ? QPalette().color(QPalette::Text) : QColor(Qt::red));
        setPalette(colours);
    }
    // Empty text and unreadable text both give a null day, so going from one to the other emits
    // nothing.
    if (day == shown_)
        return;
    shown_ = day;
    emit DayChanged();
}
