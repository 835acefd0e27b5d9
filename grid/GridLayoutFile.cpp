/*
 * Stores a GridLayout in an INI file through QSettings and reads it back. The section View holds
 * the version and the item counts; numbered sections such as Column0 or FooterSummary2 hold the
 * items, and the counts decide how many are read. Read returns a layout only when every value it
 * looked at was accepted, and otherwise throws an Exception. Write spells out the same section and
 * key names separately, so a renamed key has to change on both sides.
 */
#include "grid/GridLayoutFile.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <array>
#include <utility>

namespace {

// Read accepts exactly this number, so raising it makes it refuse the files written before.
constexpr int kVersion = 1;

const QString kView = QStringLiteral("View");

// These names are what the file contains: changing one makes existing files with it unreadable. A
// kind missing here would be written as an empty text, which choice() refuses on reading.
constexpr std::array kSummaryKinds{
    std::pair{SummaryKind::Count, "Count"},     std::pair{SummaryKind::Sum, "Sum"},
    std::pair{SummaryKind::Min, "Min"},         std::pair{SummaryKind::Max, "Max"},
    std::pair{SummaryKind::Average, "Average"},
};

// Like the summary kinds, each operator needs an entry here to survive writing and reading back.
constexpr std::array kOperators{
    std::pair{FilterOperator::Contains, "Contains"},
    std::pair{FilterOperator::DoesNotContain, "DoesNotContain"},
    std::pair{FilterOperator::BeginsWith, "BeginsWith"},
    std::pair{FilterOperator::EndsWith, "EndsWith"},
    std::pair{FilterOperator::Like, "Like"},
    std::pair{FilterOperator::NotLike, "NotLike"},
    std::pair{FilterOperator::Equal, "Equal"},
    std::pair{FilterOperator::NotEqual, "NotEqual"},
    std::pair{FilterOperator::Less, "Less"},
    std::pair{FilterOperator::LessOrEqual, "LessOrEqual"},
    std::pair{FilterOperator::Greater, "Greater"},
    std::pair{FilterOperator::GreaterOrEqual, "GreaterOrEqual"},
    std::pair{FilterOperator::IsBlank, "IsBlank"},
    std::pair{FilterOperator::IsNotBlank, "IsNotBlank"},
};

// Gives an empty text for a value that is not in the table.
template <typename Enum, std::size_t N>
QString NameOf(const std::array<std::pair<Enum, const char *>, N> &names, Enum value)
{
    for (const auto &[known, name] : names)
        if (known == value)
            return QLatin1String(name);
    return QString();
}

// Reads the keys of one section, refusing values that are not of their kind.
class SectionReader
{
public:
    // The section stays open as long as the object lives. Readers must not overlap, because
    // QSettings nests groups: Column0 opened while View is still open would be looked up as
    // View/Column0.
    SectionReader(QSettings &settings, const QString &section)
        : m_settings(settings)
        , m_section(section)
    {
        m_settings.beginGroup(section);
    }
    // Closing in the destructor also covers the case where a bad value throws halfway through a
    // section.
    ~SectionReader() { m_settings.endGroup(); }
    // A copy would end the same group a second time.
    SectionReader(const SectionReader &) = delete;
    SectionReader &operator=(const SectionReader &) = delete;

    [[nodiscard]] bool has(const QString &key) const { return m_settings.contains(key); }

    // The fallback stands in for a missing key only; a key that is there with an empty value gives
    // an empty text.
    [[nodiscard]] QString text(const QString &key, const QString &fallback = QString()) const
    {
        return has(key) ? m_settings.value(key).toString() : fallback;
    }

    // A missing key gives the fallback, " 120 " gives 120, and "12px" or an empty value throws.
    [[nodiscard]] int number(const QString &key, int fallback) const
    {
        if (!has(key))
            return fallback;
        bool ok = false;
        const int value = text(key).trimmed().toInt(&ok);
        if (!ok)
            throw bad(key);
        return value;
    }

    // Accepts true, false, 1 and 0 in either case, so "TRUE" works and "yes" throws.
    [[nodiscard]] bool flag(const QString &key, bool fallback) const
    {
        if (!has(key))
            return fallback;
        const QString value = text(key).trimmed().toLower();
        if (value == QLatin1String("true") || value == QLatin1String("1"))
            return true;
        if (value == QLatin1String("false") || value == QLatin1String("0"))
            return false;
        throw bad(key);
    }

    // Names are compared without regard to case, so "sum" finds Sum. A text that matches no name
    // throws instead of falling back, so a misspelt value is noticed.
    template <typename Enum, std::size_t N>
    [[nodiscard]] Enum choice(const QString &key, const std::array<std::pair<Enum, const char *>, N> &names,
                              Enum fallback) const
    {
        if (!has(key))
            return fallback;
        const QString value = text(key).trimmed();
        for (const auto &[known, name] : names)
            if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return known;
        throw bad(key);
    }

    // Only builds the exception; the caller throws it. It reads the value again, so the section
    // must still be open.
    [[nodiscard]] Exception bad(const QString &key) const
    {
        // Giving all three texts in one arg() call means that a percent sign within a value is not
        // taken for a placeholder.
        return Exception(QStringLiteral("The value of %1 in section [%2] is not valid: \"%3\".")
                             .arg(key, m_section, text(key)));
    }

private:
    QSettings &m_settings;
    QString m_section;
};

QList<GridSummaryItem> ReadSummaries(QSettings &settings, const QString &prefix, int count)
{
    QList<GridSummaryItem> items;
    for (int i = 0; i < count; ++i) {
        // Made anew in each round, so one section is closed before the next is opened.
        const SectionReader section(settings, prefix + QString::number(i));
        GridSummaryItem item;
        item.columnName = section.text(QStringLiteral("Column"));
        item.fieldName = section.text(QStringLiteral("FieldName"));
        item.kind = section.choice(QStringLiteral("Kind"), kSummaryKinds, SummaryKind::Count);
        // The fallback depends on the kind, which therefore has to be read first.
        item.format = section.text(QStringLiteral("Format"), DefaultSummaryFormat(item.kind));
        if (item.columnName.isEmpty())
            throw section.bad(QStringLiteral("Column"));
        items.append(item);
    }
    return items;
}

// Numbers the sections from 0 without gaps, as ReadSummaries expects. The count is written
// separately, in the section View.
void WriteSummaries(QSettings &settings, const QString &prefix, const QList<GridSummaryItem> &items)
{
    for (int i = 0; i < items.size(); ++i) {
        settings.beginGroup(prefix + QString::number(i));
        settings.setValue(QStringLiteral("Column"), items[i].columnName);
        settings.setValue(QStringLiteral("FieldName"), items[i].fieldName);
        settings.setValue(QStringLiteral("Kind"), NameOf(kSummaryKinds, items[i].kind));
        settings.setValue(QStringLiteral("Format"), items[i].format);
        settings.endGroup();
    }
}

} // namespace

GridLayout GridLayoutFile::Read(const QString &path)
{
    // QSettings treats a file that does not exist as empty and reports no error, so the file is
    // opened here first to get a proper message. The isFile check also refuses a folder.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("The grid layout file %1 cannot be read: %2").arg(path, file.errorString()));
    file.close();

    QSettings settings(path, QSettings::IniFormat);
    // The status covers text that is not valid INI as well as failed access.
    if (settings.status() != QSettings::NoError)
        throw Exception(QStringLiteral("The grid layout file %1 is damaged.").arg(path));

    GridLayout layout;
    int columnCount = 0;
    // -1 means that the file says nothing about these items and leaves the layout's list unset. A
    // count of 0 gives an empty list instead, which makes ApplyTo clear what the view has.
    int footerCount = -1;
    int groupCount = -1;
    int filterCount = -1;
    {
        const SectionReader view(settings, kView);
        // Checked before the number, so that some other INI file is reported as not being a layout
        // rather than as having a bad version.
        if (!view.has(QStringLiteral("Version")))
            throw Exception(QStringLiteral("%1 is not a grid layout file.").arg(path));
        if (view.number(QStringLiteral("Version"), 0) != kVersion)
            throw view.bad(QStringLiteral("Version"));
        columnCount = view.number(QStringLiteral("ColumnCount"), 0);
        // A count key is there exactly when the layout holds those items (0 for none).
        footerCount = view.number(QStringLiteral("FooterSummaryCount"), -1);
        groupCount = view.number(QStringLiteral("GroupSummaryCount"), -1);
        filterCount = view.number(QStringLiteral("FilterConditionCount"), -1);
    }

    // Sections beyond the count are ignored. One that is counted but missing yields an empty name
    // and is refused below.
    for (int i = 0; i < columnCount; ++i) {
        const SectionReader section(settings, QStringLiteral("Column") + QString::number(i));
        GridLayout::Column column;
        column.column.name = section.text(QStringLiteral("Name"));
        if (column.column.name.isEmpty())
            throw section.bad(QStringLiteral("Name"));
        column.column.fieldName = section.text(QStringLiteral("FieldName"));
        column.column.caption = section.text(QStringLiteral("Caption"));
        // The column has just been created, so the fallbacks for both widths are the defaults of
        // GridColumn itself.
        column.column.width = section.number(QStringLiteral("Width"), column.column.width);
        column.column.minWidth = section.number(QStringLiteral("MinWidth"), column.column.minWidth);
        column.column.visible = section.flag(QStringLiteral("Visible"), true);
        // Without positions the columns are shown in the order of their sections.
        column.position = section.number(QStringLiteral("Position"), i);
        // ApplyTo tests for 0 or more, so every negative number means not sorted, and the same
        // holds for GroupIndex.
        column.sortIndex = section.number(QStringLiteral("SortIndex"), -1);
        // The two names must match the ones Write puts in the file.
        column.sortOrder = section.choice(QStringLiteral("SortOrder"),
                                          std::array{std::pair{Qt::AscendingOrder, "Ascending"},
                                                     std::pair{Qt::DescendingOrder, "Descending"}},
                                          Qt::AscendingOrder);
        column.groupIndex = section.number(QStringLiteral("GroupIndex"), -1);
        column.groupPosition = section.number(QStringLiteral("GroupPosition"), 0);
        // A width of 0 or less is refused even though it is a valid number.
        if (column.column.width <= 0)
            throw section.bad(QStringLiteral("Width"));
        layout.columns.append(column);
    }
    if (footerCount >= 0)
        layout.footerSummaries = ReadSummaries(settings, QStringLiteral("FooterSummary"), footerCount);
    if (groupCount >= 0)
        layout.groupSummaries = ReadSummaries(settings, QStringLiteral("GroupSummary"), groupCount);
    // As with the summaries, a count of 0 still sets the filter, to an empty list.
    if (filterCount >= 0) {
        QList<GridLayout::FilterCondition> conditions;
        for (int i = 0; i < filterCount; ++i) {
            const SectionReader section(settings, QStringLiteral("FilterCondition") + QString::number(i));
            GridLayout::FilterCondition condition;
            condition.columnName = section.text(QStringLiteral("Column"));
            condition.op = section.choice(QStringLiteral("Operator"), kOperators, FilterOperator::Contains);
            // A condition may have an empty value, but not an empty column name.
            condition.value = section.text(QStringLiteral("Value"));
            if (condition.columnName.isEmpty())
                throw section.bad(QStringLiteral("Column"));
            conditions.append(condition);
        }
        layout.filter = conditions;
    }
    return layout;
}

void GridLayoutFile::Write(const QString &path, const GridLayout &layout)
{
    // Refused before QSettings is given the path.
    if (path.isEmpty())
        throw Exception(QStringLiteral("No grid layout file is named."));
    QSettings settings(path, QSettings::IniFormat);
    // Removes what an earlier layout left behind. Writing 3 columns over 5 would otherwise keep
    // Column3 and Column4, and an old FilterConditionCount would bring its filter back on the next
    // read.
    settings.clear();
    settings.beginGroup(kView);
    settings.setValue(QStringLiteral("Version"), kVersion);
    settings.setValue(QStringLiteral("ColumnCount"), layout.columns.size());
    // Each count is written only for a list that is set, so unset and empty stay distinct in the
    // file.
    if (layout.footerSummaries)
        settings.setValue(QStringLiteral("FooterSummaryCount"), layout.footerSummaries->size());
    if (layout.groupSummaries)
        settings.setValue(QStringLiteral("GroupSummaryCount"), layout.groupSummaries->size());
    if (layout.filter)
        settings.setValue(QStringLiteral("FilterConditionCount"), layout.filter->size());
    // Ends View before the items, whose sections stand beside it and not within it.
    settings.endGroup();

    for (int i = 0; i < layout.columns.size(); ++i) {
        const GridLayout::Column &column = layout.columns[i];
        settings.beginGroup(QStringLiteral("Column") + QString::number(i));
        settings.setValue(QStringLiteral("Name"), column.column.name);
        settings.setValue(QStringLiteral("FieldName"), column.column.fieldName);
        settings.setValue(QStringLiteral("Caption"), column.column.caption);
        settings.setValue(QStringLiteral("Width"), column.column.width);
        settings.setValue(QStringLiteral("MinWidth"), column.column.minWidth);
        settings.setValue(QStringLiteral("Visible"), column.column.visible);
        settings.setValue(QStringLiteral("Position"), column.position);
        // Written for unsorted columns too, as -1, so each column section has the same keys.
        settings.setValue(QStringLiteral("SortIndex"), column.sortIndex);
        settings.setValue(QStringLiteral("SortOrder"), column.sortOrder == Qt::DescendingOrder
                                                           ? QStringLiteral("Descending")
                                                           : QStringLiteral("Ascending"));
        settings.setValue(QStringLiteral("GroupIndex"), column.groupIndex);
        settings.setValue(QStringLiteral("GroupPosition"), column.groupPosition);
        settings.endGroup();
    }
    if (layout.footerSummaries)
        WriteSummaries(settings, QStringLiteral("FooterSummary"), *layout.footerSummaries);
    if (layout.groupSummaries)
        WriteSummaries(settings, QStringLiteral("GroupSummary"), *layout.groupSummaries);
    // The conditions follow the numbering of the other items, from FilterCondition0 up to one less
    // than the count.
    if (layout.filter) {
        for (int i = 0; i < layout.filter->size(); ++i) {
            const GridLayout::FilterCondition &condition = layout.filter->at(i);
            settings.beginGroup(QStringLiteral("FilterCondition") + QString::number(i));
            settings.setValue(QStringLiteral("Column"), condition.columnName);
            settings.setValue(QStringLiteral("Operator"), NameOf(kOperators, condition.op));
            settings.setValue(QStringLiteral("Value"), condition.value);
            settings.endGroup();
        }
    }
    // QSettings may put off writing. Forcing it here lets the status below report a failed write
    // to the caller while it can still be handled.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Exception(QStringLiteral("The grid layout file %1 cannot be written.").arg(path));
}
