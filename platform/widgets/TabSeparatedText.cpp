/*
 * Quotes a cell whose content would otherwise break the table's layout.
 */
#include "platform/widgets/TabSeparatedText.h"

QString TabSeparatedField(const QString &value)
{
    const bool quoted = value.startsWith(QLatin1Char('"')) || value.contains(QLatin1Char('\t')) ||
                        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (!quoted)
        return value;
    QString field = value;
    // Doubling comes before wrapping, so the outer quotes stay single: "a becomes """a".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}
