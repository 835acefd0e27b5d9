/*
 * Lays out buttons and widgets in columns from left to right above a centred caption. Small items
 * are stacked in rows within a column, while large buttons and separators take a column of their
 * own. m_stack, m_row and m_rows describe the column and row still open for small items; place()
 * fills them and startNewColumn() closes them, so the layout depends on the order of the calls.
 */
#include "platform/widgets/RibbonGroup.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

RibbonGroup::RibbonGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_columns(new QHBoxLayout)
    , m_caption(new QLabel(title, this))
{
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(2);

    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    // Keeps a title that contains markup characters from being read as rich text.
    m_caption->setTextFormat(Qt::PlainText);

    // As wide as its items: rows end in a stretch, which would otherwise let the group take the
    // room the tab leaves at its right end.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 1);
    layout->setSpacing(1);
    layout->addLayout(m_columns, 1);
    layout->addWidget(m_caption);
}

QString RibbonGroup::title() const
{
    return m_caption->text();
}

void RibbonGroup::setTitle(const QString &title)
{
    m_caption->setText(title);
}

// Makes a button that follows its action but keeps its own caption and icon where these are given;
// an empty caption or null icon leaves the action's in place.
QToolButton *RibbonGroup::createButton(QAction *action, const QString &caption, const QIcon &icon)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setDefaultAction(action);

    // QToolButton leaves visibility alone and puts the action's text and icon back at every
    // change; QAction::changed comes after the button has taken the change.
    auto follow = [button, action, caption, icon] {
        if (!caption.isEmpty())
            button->setText(caption);
        if (!icon.isNull())
            button->setIcon(icon);
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
        // false while the group is not on screen. The two sides are equal just when button and
        // action disagree, for example hidden and visible both true.
        if (button->isHidden() == action->isVisible())
            button->setVisible(action->isVisible());
    };
    // The first call covers the action's state at this moment, since changed() reports later
    // changes only.
    follow();
    // With the button as context object the connection ends when the button is destroyed, so the
    // captured pointer is not used after that.
    connect(action, &QAction::changed, button, follow);
    return button;
}

QToolButton *RibbonGroup::addLargeAction(QAction *action, const QString &caption, const QIcon &icon)
{
    QToolButton *button = createButton(action, caption, icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(largeIconSize, largeIconSize));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Closes the open column, so that small items added later land to the right of this button and
    // not in a column to its left.
    startNewColumn();
    m_columns->addWidget(button);
    return button;
}

QToolButton *RibbonGroup::addSmallAction(QAction *action, Placement placement, const QString &caption,
                                         const QIcon &icon)
{
    QToolButton *button = createButton(action, caption, icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(smallIconSize, smallIconSize));
    place(button, placement);
    return button;
}

void RibbonGroup::addWidget(QWidget *widget, Placement placement)
{
    widget->setParent(this);
    place(widget, placement);
}

void RibbonGroup::startNewColumn()
{
    // The layouts stay in place in m_columns; only the pointers to them are dropped. The next
    // column is made when place() needs it, so calling this twice leaves no empty column.
    m_stack = nullptr;
    m_row = nullptr;
    m_rows = 0;
}

void RibbonGroup::addSeparator()
{
    startNewColumn();
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_columns->addWidget(line);
}

// Puts an item into the open row or starts a new one. ContinueRow without an open row, as at the
// start or after a large button, starts a row too.
void RibbonGroup::place(QWidget *item, Placement placement)
{
    if (placement == Placement::ContinueRow && m_row) {
        // The row's last element is its stretch, and the item goes before it: with A and the
        // stretch the count is 2, so B is inserted at 1 and follows A.
        m_row->insertWidget(m_row->count() - 1, item);
        return;
    }
    // A full column is left as it is, and a new one that holds just its stretch is opened to the
    // right.
    if (!m_stack || m_rows == rowsPerColumn) {
        m_stack = new QVBoxLayout;
        m_stack->setSpacing(1);
        m_stack->addStretch();
        m_columns->addLayout(m_stack);
        m_rows = 0;
    }
    m_row = new QHBoxLayout;
    m_row->setSpacing(3);
    m_row->addWidget(item);
    m_row->addStretch();
    // Rows go above the stretch that keeps a short column at the top.
    m_stack->insertLayout(m_stack->count() - 1, m_row);
    ++m_rows;
}
