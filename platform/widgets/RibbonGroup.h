#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// One captioned group of a ribbon tab. Items are placed left to right in columns: a large action
// takes a column of its own; small actions and widgets are stacked in rows, up to three rows to
// a column, and a row may hold several items side by side.
//
// Buttons are bound to their action (QToolButton::setDefaultAction): text, tool tip, icon,
// enabled, checked and visible state follow it, and a click triggers it.
class RibbonGroup final : public QWidget
{
    Q_OBJECT

public:
    // Where a small action or a widget goes relative to the item placed before it.
    enum class Placement {
        NewRow,      // below the previous row; a fourth row starts a new column
        ContinueRow, // to the right of the previous item; a new row when there is no open row
    };

    explicit RibbonGroup(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);

    // caption and icon, when given, are shown in place of the action's own; everything else still
    // follows the action.
    QToolButton *addLargeAction(QAction *action, const QString &caption = {}, const QIcon &icon = {});
    QToolButton *addSmallAction(QAction *action, Placement placement = Placement::NewRow,
                                const QString &caption = {}, const QIcon &icon = {});
    // The group takes ownership of the widget.
    void addWidget(QWidget *widget, Placement placement = Placement::NewRow);
    // The next small action or widget starts a new column even if the current one has room.
    void startNewColumn();
    // A vertical line between the columns before and after it.
    void addSeparator();

    static constexpr int largeIconSize = 32;
    static constexpr int smallIconSize = 16;
    static constexpr int rowsPerColumn = 3;

private:
    QToolButton *createButton(QAction *action, const QString &caption, const QIcon &icon);
    void place(QWidget *item, Placement placement);

    QHBoxLayout *m_columns;
    QVBoxLayout *m_stack = nullptr;
    QHBoxLayout *m_row = nullptr;
    int m_rows = 0;
    QLabel *m_caption;
};
