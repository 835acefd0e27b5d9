#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The filter box under a data grid: the grid's filter as text, with a button that clears it.
class GridFilterBox : public QWidget
{
    Q_OBJECT
public:
    explicit GridFilterBox(QWidget *parent = nullptr);

    void setFilterText(const QString &text);
    [[nodiscard]] QString filterText() const;

Q_SIGNALS:
    void clearRequested();

private:
    QToolButton *m_clear;
    QLabel *m_text;
};
