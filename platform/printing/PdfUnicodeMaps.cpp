/*
 * Finds the character maps a PDF's fonts refer to and turns the radicals in them into ordinary
 * ideographs. unifyRadicals() follows each /ToUnicode reference to its object and passes the
 * stream's range to RewriteMap(), which walks the entries and has RewriteCode() change
 * destinations, not source codes. A change puts four hex digits over four others, so positions
 * found before it stay valid while the buffer is edited.
 */
#include "platform/printing/PdfUnicodeMaps.h"

#include <QByteArrayView>
#include <QString>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The ideograph a radical stands for, or 0.
char16_t Unified(char16_t code)
{
    const bool radical = (code >= 0x2E80 && code <= 0x2EFF) || (code >= 0x2F00 && code <= 0x2FDF);
    if (!radical)
        return 0;
    // U+2F47 gives U+65E5. A radical without a compatibility decomposition comes back as itself,
    // which counts as 0: leave it.
    const QString unified = QString(QChar(code)).normalized(QString::NormalizationForm_KC);
    return unified.size() == 1 && unified[0].unicode() != code ? unified[0].unicode() : 0;
}

// Rewrites a destination "<XXXX>" that starts at at (the '<').
int RewriteCode(QByteArray &pdf, qsizetype at, qsizetype end)
{
    // Takes a destination of exactly four digits; a longer one, such as <00660069> for two
    // characters, has no '>' at this place and stays as it is.
    if (at + 5 >= end || pdf[at + 5] != '>')
        return 0;
    int code = 0;
    for (qsizetype i = at + 1; i < at + 5; ++i) {
        const int digit = HexValue(pdf[i]);
        if (digit < 0)
            return 0;
        code = code * 16 + digit;
    }
    const char16_t unified = Unified(static_cast<char16_t>(code));
    if (unified == 0)
        return 0;
    const QByteArray hex = QByteArray::number(unified, 16).toUpper().rightJustified(4, '0');
    for (int i = 0; i < 4; ++i)
        pdf[at + 1 + i] = hex[i];
    return 1;
}

// Skips blanks from at; returns the position of the next token.
qsizetype SkipBlanks(const QByteArray &pdf, qsizetype at, qsizetype end)
{
    while (at < end && (pdf[at] == ' ' || pdf[at] == '\n' || pdf[at] == '\r' || pdf[at] == '\t'))
        ++at;
    return at;
}

// Skips a hex string "<...>" at at; returns the position after it, or -1.
qsizetype SkipHex(const QByteArray &pdf, qsizetype at, qsizetype end)
{
    if (at >= end || pdf[at] != '<')
        return -1;
    const qsizetype close = pdf.indexOf('>', at);
    // A '>' at or beyond end belongs to something else, so the string counts as unclosed.
    return close < 0 || close >= end ? -1 : close + 1;
}

// The destinations of the bfchar and bfrange sections in the map from begin to end.
int RewriteMap(QByteArray &pdf, qsizetype begin, qsizetype end)
{
    int changed = 0;
    for (const bool range : {false, true}) {
        const QByteArray open = range ? "beginbfrange" : "beginbfchar";
        const QByteArray close = range ? "endbfrange" : "endbfchar";
        qsizetype at = begin;
        for (;;) {
            const qsizetype section = pdf.indexOf(open, at);
            if (section < 0 || section >= end)
                break;
            // An end marker that is missing or outside the map ends the pass over this kind of
            // section.
            const qsizetype sectionEnd = pdf.indexOf(close, section);
            if (sectionEnd < 0 || sectionEnd > end)
                break;
            at = SkipBlanks(pdf, section + open.size(), sectionEnd);
            // Entries: <src> <dst> for chars; <first> <last> <dst> or <first> <last> [<dst> ...] for ranges.
            while (at < sectionEnd) {
                // A broken entry gives up the rest of this section, not the map: at is set past
                // the section's end below, whatever it holds here.
                at = SkipHex(pdf, at, sectionEnd);
                if (at < 0)
                    break;
                at = SkipBlanks(pdf, at, sectionEnd);
                if (range) {
                    at = SkipHex(pdf, at, sectionEnd);
                    if (at < 0)
                        break;
                    at = SkipBlanks(pdf, at, sectionEnd);
                }
                if (at < sectionEnd && pdf[at] == '[') {
                    at = SkipBlanks(pdf, at + 1, sectionEnd);
                    while (at < sectionEnd && pdf[at] == '<') {
                        changed += RewriteCode(pdf, at, sectionEnd);
                        at = SkipBlanks(pdf, SkipHex(pdf, at, sectionEnd), sectionEnd);
                    }
                    if (at < sectionEnd && pdf[at] == ']')
                        ++at;
                } else if (at < sectionEnd && pdf[at] == '<') {
                    changed += RewriteCode(pdf, at, sectionEnd);
                    at = SkipHex(pdf, at, sectionEnd);
                    if (at < 0)
                        break;
                } else {
                    break;
                }
                at = SkipBlanks(pdf, at, sectionEnd);
            }
            at = sectionEnd + close.size();
        }
    }
    return changed;
}

} // namespace

namespace PdfUnicodeMaps {

int unifyRadicals(QByteArray &pdf)
{
    int changed = 0;
    const QByteArray key = "/ToUnicode ";
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        qsizetype digits = at + key.size();
        while (digits < pdf.size() && pdf[digits] >= '0' && pdf[digits] <= '9')
            ++digits;
        if (digits == at + key.size())
            continue;
        // For "/ToUnicode 12 0 R" this looks for object 12; the line break in front keeps it from
        // matching the end of "112 0 obj".
        const QByteArray object = "\n" + pdf.mid(at + key.size(), digits - at - key.size()) + " 0 obj\n";
        const qsizetype start = pdf.indexOf(object);
        // The buffer may be just the end of a document, as from PdfTailDevice, so a reference to
        // an object before it is passed over.
        if (start < 0)
            continue;
        const qsizetype stream = pdf.indexOf("stream\n", start);
        const qsizetype endObject = pdf.indexOf("endobj", start);
        // A stream that starts after endobj belongs to a later object.
        if (stream < 0 || endObject < 0 || stream > endObject)
            continue;
        const QByteArrayView dictionary(pdf.constData() + start, stream - start);
        if (dictionary.contains(QByteArrayView("/Filter")))
            continue; // compressed: not written by the writer we know
        // The word "stream" and its line break are 7 bytes.
        const qsizetype begin = stream + 7;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0 || end > endObject)
            continue;
        if (!QByteArrayView(pdf.constData() + begin, end - begin).contains(QByteArrayView("begincmap")))
            continue;
        // A map that two fonts share is walked twice, but its radicals are already replaced then,
        // so they are not counted again.
        changed += RewriteMap(pdf, begin, end);
    }
    return changed;
}

} // namespace PdfUnicodeMaps
