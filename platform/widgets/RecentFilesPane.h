#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;

// The list of recently used files beside the commands of an application menu. The pane only shows
// and reports clicks; the owner decides the order, the length and what a click opens.
class RecentFilesPane final : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString displayText;
        QString path;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    explicit RecentFilesPane(QWidget *parent = nullptr);

    [[nodiscard]] QString caption() const;
    void setCaption(const QString &caption);

    [[nodiscard]] QList<Entry> entries() const { return m_entries; }
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    void setEntries(const QList<Entry> &entries);
    // Appends at the end; the pane never reorders or drops entries by itself.
    void addEntry(const Entry &entry);
    // An index outside 0..count()-1 is ignored.
    void removeAt(int index);
    void clear();

Q_SIGNALS:
    // A click on an entry, or Return on the current one; index is the entry's position in entries().
    void itemClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendItem(const Entry &entry);

    QList<Entry> m_entries;
    QLabel *m_caption;
    QListWidget *m_list;
};
