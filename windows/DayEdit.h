#pragma once
// A day typed or picked: the desktop's short form or any form the table's
// readers take from a file (05.03.2017, 3/5/17, 2017-03-05, and the digits
// alone, 05032017, in the desktop's order), or a day chosen in a calendar.
// Empty is "any day" (the placeholder says so; the clear button brings it
// back). A text that is no day bounds nothing and is shown in red.

#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;
class QMenu;

class TDayEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDayEdit(QWidget* parent = nullptr);

    // Null when empty or when the text is no day.
    QDate Day() const;
    // Empty or a day.
    bool Readable() const;
    // Written in the desktop's short form; a null day empties the edit.
    void SetDay(const QDate& day);
    // The month the calendar opens on while no day is set.
    void SetCalendarMonth(const QDate& month) { calendarMonth_ = month; }

    // The calendar, shown beside the edit (not waited for).
    void ShowCalendar();
    QAction* CalendarAction;
    QMenu* CalendarMenu;
    QCalendarWidget* Calendar;

signals:
    // The day the edit stands for changed (typed, picked or cleared).
    void DayChanged();

private:
    void Follow();

    QDate calendarMonth_;
    QDate shown_;
    bool readable_ = true;
};

// A date as a person types it on this desktop; null when it is none.
QDate ReadTypedDay(const QString& text);
