#pragma once

#include <QHash>
#include <QWidget>

class QHeaderView;

// The footer of a data grid: under each column the texts of its summaries, aligned with the
// column and scrolled with it. It only shows texts; the grid computes them and answers its context
// menu.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QHeaderView *header, QWidget *parent = nullptr);

    // Texts by logical column index.
    void setTexts(const QHash<int, QString> &texts);
    [[nodiscard]] QString text(int logical) const { return m_texts.value(logical); }
    // The left edge of the column area within the footer (the grid's frame and margins).
    void setLeftMargin(int pixels);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void contextMenuRequested(int logical, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QHeaderView *m_header;
    QHash<int, QString> m_texts;
    int m_leftMargin = 0;
};
