/*
 * Finds password values in connection text, hides them behind a fixed mask and puts them back.
 * SecretPairs is the one parser behind the three text functions: it records each secret pair as
 * offsets into the text it was given, so a Pair means nothing for another string. Masked and
 * Unmasked edit a copy from the last pair to the first, which keeps the offsets of the pairs still
 * to do valid.
 */
#include "Setting/OdbcAdvancedSecrets.h"

#include <QList>

namespace OdbcAdvancedSecrets {

namespace {

struct Pair
{
    QString name; // trimmed, as written
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0; // blanks after the value excluded
};

// The whole name must match, so "PWD2" is not a secret name; the caller passes it already trimmed.
bool IsSecretName(const QString &name)
{
    for (const char *secret : {"PWD", "Password", "NewPassword", "EncryptionKey", "EncryptedPassword"})
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The password pairs of the text, in order.
QList<Pair> SecretPairs(const QString &text)
{
    // For "DSN=pg;UID=me;PWD=x" the result is one pair, name "PWD", valueStart 18, valueEnd 19;
    // the other two are parsed but not kept.
    QList<Pair> pairs;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype start = at;
        while (at < size && text[at] != QLatin1Char('=') && text[at] != QLatin1Char(';'))
            ++at;
        // A piece without "=" ends here, at its ";" or at the end of the text. The step may leave
        // at one past size, which the loop condition accepts.
        if (at == size || text[at] == QLatin1Char(';')) {
            ++at;
            continue;
        }
        Pair pair;
        pair.name = text.mid(start, at - start).trimmed();
        ++at; // past "="
        while (at < size && text[at].isSpace() && text[at] != QLatin1Char(';'))
            ++at;
        pair.valueStart = at;
        if (at < size && text[at] == QLatin1Char('{')) {
            // Inside braces ";" is ordinary text, and "}}" is stepped over as a pair so that only
            // a single "}" closes: in "{a}}b}" it is the last one.
            for (++at; at < size; ++at) {
                if (text[at] != QLatin1Char('}'))
                    continue;
                if (at + 1 < size && text[at + 1] == QLatin1Char('}')) {
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
        }
        // Anything between a closing brace and the next ";" still counts as part of the value.
        while (at < size && text[at] != QLatin1Char(';'))
            ++at;
        pair.valueEnd = at;
        while (pair.valueEnd > pair.valueStart && text[pair.valueEnd - 1].isSpace())
            --pair.valueEnd;
        if (IsSecretName(pair.name))
            pairs.append(pair);
        ++at; // past ";"
    }
    return pairs;
}

QString ValueOf(const QString &text, const Pair &pair)
{
    return text.mid(pair.valueStart, pair.valueEnd - pair.valueStart);
}

// How many pairs before `index` have the same name as pairs[index].
qsizetype Occurrence(const QList<Pair> &pairs, qsizetype index)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < index; ++i)
        if (pairs[i].name.compare(pairs[index].name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

} // namespace

QString Mask()
{
    // The mask has no ";", brace or blank in it, so SecretPairs reads it back as one whole value,
    // which the exact comparison in Unmasked needs.
    return QString(6, QChar(0x2022));
}

bool HoldsSecret(const QString &text)
{
    for (const Pair &pair : SecretPairs(text))
        if (pair.valueEnd > pair.valueStart)
            return true;
    return false;
}

QString Masked(const QString &text)
{
    QString masked = text;
    const QList<Pair> pairs = SecretPairs(text);
    // Backwards because the mask rarely has the value's length: replacing the "x" of
    // "PWD=x;NewPassword=abc" first would shift the second value by five.
    for (auto pair = pairs.crbegin(); pair != pairs.crend(); ++pair)
        if (pair->valueEnd > pair->valueStart)
            masked.replace(pair->valueStart, pair->valueEnd - pair->valueStart, Mask());
    return masked;
}

QString Unmasked(const QString &shown, const QString &real)
{
    const QList<Pair> shownPairs = SecretPairs(shown);
    const QList<Pair> realPairs = SecretPairs(real);
    QString result = shown;
    for (qsizetype i = shownPairs.size() - 1; i >= 0; --i) {
        const Pair &pair = shownPairs[i];
        if (ValueOf(shown, pair) != Mask())
            continue;
        const Pair *source = nullptr;
        // With "PWD=a;PWD=b" as the real text, the second masked PWD has occurrence 1: the first
        // candidate only counts wanted down to 0, the second is taken. Candidates of another name
        // leave the count alone.
        qsizetype wanted = Occurrence(shownPairs, i);
        for (const Pair &candidate : realPairs)
            if (candidate.name.compare(pair.name, Qt::CaseInsensitive) == 0 && wanted-- == 0) {
                source = &candidate;
                break;
            }
        // Covers a renamed pair: "Password" typed over "PWD" finds no equal name and takes the
        // real value at its own index. With no pair there either, the mask stays in the text.
        if (!source && i < realPairs.size())
            source = &realPairs[i];
        if (source)
            result.replace(pair.valueStart, pair.valueEnd - pair.valueStart, ValueOf(real, *source));
    }
    return result;
}

} // namespace OdbcAdvancedSecrets
