#pragma once

#include "platform/data/CatalogueRequest.h"

#include <QString>

// Names as SQL text for a data source of a given identifier style.
class SqlIdentifier
{
public:
    // The name as it must be written to mean that object: as it is when it is a plain identifier
    // that the source reads back unchanged (letters, digits, "_" and "$", not starting with a digit
    // or "$", not a reserved word of SQL, and in the case the source folds unquoted names to), else
    // between the style's quote characters, with a quote inside doubled. A source that quotes
    // nothing gets the name as it is.
    [[nodiscard]] static QString Quoted(const QString &name, const IdentifierStyle &style);
    // "schema.name", each part quoted as needed; the name alone without a schema.
    [[nodiscard]] static QString Qualified(const QString &schema, const QString &name, const IdentifierStyle &style);
    // Whether the word is reserved in SQL (case-insensitive).
    [[nodiscard]] static bool IsReservedWord(const QString &word);
};
