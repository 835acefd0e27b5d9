#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

// The strip above a data grid's headers that shows how the rows are grouped: one box per grouping
// level, left to right from the outermost, holding the captions of its columns (several when the
// level groups by columns together). A header dropped on it groups by that column: onto an empty
// spot as a new level at that position, onto a level's box with Ctrl held to group together with
// it. A box dragged back onto the headers (or anywhere off the strip) ungroups its column; a click
// on a box asks to reverse its sort order.
class GroupByBox : public QFrame
{
    Q_OBJECT
public:
    struct Level
    {
        QStringList captions;
        QList<int> columns; // logical indexes
        QList<Qt::SortOrder> orders;
    };

    explicit GroupByBox(QWidget *parent = nullptr);

    void setLevels(const QList<Level> &levels);
    [[nodiscard]] const QList<Level> &levels() const { return m_levels; }

    [[nodiscard]] static QString emptyText();
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A column was dropped: as a new level at position level, or merged into level.
    void groupRequested(int column, int level, bool merge);
    // A level's column was dragged off the strip.
    void ungroupRequested(int column);
    void sortToggleRequested(int column);
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Box
    {
        QRect rect;
        int level = 0;
        int item = 0; // position of the column within the level
    };
    [[nodiscard]] QList<Box> boxes() const;
    [[nodiscard]] const Box *boxAt(const QPoint &pos) const;
    [[nodiscard]] int insertionLevel(const QPoint &pos) const;

    QList<Level> m_levels;
    const Box *m_pressed = nullptr;
    QList<Box> m_pressBoxes;
    QPoint m_pressPos;
};
