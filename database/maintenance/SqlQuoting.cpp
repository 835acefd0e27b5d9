/*
 * Doubles the characters that would end or change a quoted SQL text; the caller puts the
 * surrounding quotes itself.
 */
#include "database/maintenance/SqlQuoting.h"

QString SqlLiteralText(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return text;
}

QString SqlIdentifierText(const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return text;
}
