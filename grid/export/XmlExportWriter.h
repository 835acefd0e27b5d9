#pragma once

#include "grid/export/ExportOutput.h"
#include "grid/export/ExportWriter.h"

#include <optional>

// One XML document in UTF-8, of this shape:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <export title="...">
//     <columns>
//       <column caption="id" type="integer"/>       type: integer, real, text, blob, boolean,
//       ...                                         date, time or datetime
//     </columns>
//     <rows>
//       <group level="0" text="m : 1 (3)">          a group row; what is under it is inside it,
//         <row><v>1</v><v null="true"/><v/></row>   nested groups one level deeper
//       </group>
//       <row>...</row>                               rows of an ungrouped grid sit in rows itself
//     </rows>
//     <footer><v>Count: 3</v><v/></footer>           only when the grid shows footer summaries
//   </export>
//
// A row has one v per column, in the columns' order, holding the text the grid shows. A null cell
// is an empty v with null="true"; an empty text is an empty v without it. Every text is escaped;
// characters XML cannot hold are replaced by U+FFFD (see ExportOutput::appendEscaped).
class XmlExportWriter final : public ExportWriter
{
public:
    void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) override;
    void groupRow(int level, const QString &text) override;
    void row(const ExportRow &cells) override;
    void footer(const QStringList &texts) override;
    void end() override;

private:
    void indent(int depth);
    void value(const QString &text);
    void closeGroups(int downToLevel);

    std::optional<ExportOutput> m_out;
    int m_columns = 0;
    int m_openGroups = 0;
    bool m_rowsOpen = false;
};
