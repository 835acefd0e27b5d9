#pragma once

#include "platform/data/Field.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTime>

#include <vector>

// The process's date and time display formats: what grids and editors show dates and times in.
// One per process (instance()); whoever sets the formats notifies every listener through
// changed(), and views repaint.
//
// Patterns use these letter codes (case matters): yyyy and yy the year, MM and M the month, dd and
// d the day, hh and h the hour (HH and H the same), mm and m the minutes, ss and s the seconds, zzz
// the milliseconds, "/" the date separator, and am/pm (or AM/PM) the morning or afternoon suffix in
// the letter case the pattern writes it; a pattern with an am/pm part counts hours on a 12-hour
// clock. Text in single or double quotes, and any other character, is copied as it is.
//
// Until setValues() is called the formats are the ISO forms: yyyy-MM-dd and hh:mm:ss.
class DisplayFormats : public QObject
{
    Q_OBJECT
public:
    struct Values
    {
        QString dateSeparator = QStringLiteral("-");
        QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
        QString longDateFormat = QStringLiteral("yyyy-MM-dd");
        QString shortTimeFormat = QStringLiteral("hh:mm:ss");
        QString longTimeFormat = QStringLiteral("hh:mm:ss");
        QString timeAMString = QStringLiteral("AM");
        QString timePMString = QStringLiteral("PM");
        bool operator==(const Values &) const = default;
    };

    static DisplayFormats &instance();

    [[nodiscard]] const Values &values() const { return m_values; }
    // Takes the formats and emits changed(), whether or not they differ from the ones in force.
    void setValues(const Values &values);

    [[nodiscard]] QString formatDate(QDate date) const;
    [[nodiscard]] QString formatLongDate(QDate date) const;
    [[nodiscard]] QString formatTime(QTime time) const;
    [[nodiscard]] QString formatLongTime(QTime time) const;
    // The short date, a space and the short time.
    [[nodiscard]] QString formatDateTime(const QDateTime &dateTime) const;
    // The short date, a space and the long time: a moment as a label or a message names it.
    [[nodiscard]] QString formatDateLongTime(const QDateTime &dateTime) const;

    // Display texts of dates and times kept as ISO text ("2018-07-31", "14:05:09.000",
    // "2018-07-31 14:05:09.000" or with a "T"), in the short forms. A date-and-time text that
    // holds only a date shows the date. Text that is not such a value comes back unchanged.
    // Cheap: no QDate, QTime or QLocale on the way.
    [[nodiscard]] QString displayDate(QStringView stored) const;
    [[nodiscard]] QString displayTime(QStringView stored) const;
    [[nodiscard]] QString displayDateTime(QStringView stored) const;
    // The display text of a stored value of the type: dates and times as above, any other value's
    // text as it is.
    [[nodiscard]] QString displayText(FieldType type, QStringView stored) const;

Q_SIGNALS:
    void changed();

private:
    DisplayFormats();

    struct Parts
    {
        int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    };
    enum class Token {
        Literal,
        Year4,
        Year2,
        Month2,
        Month1,
        Day2,
        Day1,
        Hour2,
        Hour1,
        Minute2,
        Minute1,
        Second2,
        Second1,
        Millisecond,
        DateSeparator,
        AmPmLower,
        AmPmUpper
    };
    struct Piece
    {
        Token token;
        QString literal;
    };
    struct Pattern
    {
        std::vector<Piece> pieces;
        bool twelveHour = false;
    };

    static Pattern compile(const QString &pattern);
    void format(QString &out, const Pattern &pattern, const Parts &parts) const;

    Values m_values;
    Pattern m_shortDate, m_longDate, m_shortTime, m_longTime;
};
