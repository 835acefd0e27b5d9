/*
 * Shows a captioned, single-selection list of files and turns a click or the Return key into one
 * signal that carries a position. The entries are kept twice, as records in m_entries and as items
 * in m_list, and both are changed together so that a row number is also an index into entries().
 * Additions go through addEntry(), also when the whole list is replaced.
 */
#include "platform/widgets/RecentFilesPane.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

RecentFilesPane::RecentFilesPane(QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(tr("Recent Documents"), this))
    , m_list(new QListWidget(this))
{
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setTextElideMode(Qt::ElideMiddle);
    // Without a horizontal scroll bar, a text that is too long loses its middle, so its start and
    // end stay readable.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                         "QListWidget::item { padding: 3px 4px; }"
                                         "QListWidget::item:hover { background: palette(highlight);"
                                         " color: palette(highlighted-text); }"));
    // Only clicks and Return count as a choice: "activated" would also fire on a single click in
    // styles that activate on single click, and so report one click twice.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT itemClicked(m_list->row(item)); });
    // The filter sees key presses before the list does, which lets eventFilter() take Return for
    // itself.
    m_list->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addWidget(m_caption);
    layout->addWidget(rule);
    layout->addWidget(m_list, 1);
    setMinimumWidth(260);
}

QString RecentFilesPane::caption() const
{
    return m_caption->text();
}

void RecentFilesPane::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

void RecentFilesPane::setEntries(const QList<Entry> &entries)
{
    m_entries.clear();
    m_list->clear();
    for (const Entry &entry : entries)
        addEntry(entry);
}

void RecentFilesPane::addEntry(const Entry &entry)
{
    // Record and item are both appended at the end; doing one without the other would make
    // itemClicked() report positions of the wrong entry.
    m_entries.append(entry);
    appendItem(entry);
}

void RecentFilesPane::removeAt(int index)
{
    if (index < 0 || index >= count())
        return;
    m_entries.removeAt(index);
    // takeItem() only detaches the item and hands it to the caller, so it has to be deleted here.
    delete m_list->takeItem(index);
}

void RecentFilesPane::clear()
{
    setEntries({});
}

void RecentFilesPane::appendItem(const Entry &entry)
{
    // Passing the list as parent already appends the item, so no addItem() call follows.
    auto *item = new QListWidgetItem(entry.displayText, m_list);
    item->setToolTip(entry.path);
}

bool RecentFilesPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // currentRow() is -1 while no item is current; the key then goes on to the list as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentRow() >= 0) {
            Q_EMIT itemClicked(m_list->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
