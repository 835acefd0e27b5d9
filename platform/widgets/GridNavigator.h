#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The record navigator under a data grid: first, previous, next and last record, and an info
// panel with the position ("Record 5 of 1,024"; a "+" after the total while the result still has
// rows to fetch) or a passing notice ("Loading all rows to sort..."). The arrows follow the
// palette (NavigatorIcons).
class GridNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit GridNavigator(QWidget *parent = nullptr);

    // record is 1-based, 0 for none.
    void setPosition(qsizetype record, qsizetype total, bool more);
    // Shown instead of the position until the next setPosition with an empty notice.
    void setNotice(const QString &notice);
    void setInfoPanelVisible(bool visible);
    [[nodiscard]] QString infoText() const;

    QToolButton *First = nullptr;
    QToolButton *Prior = nullptr;
    QToolButton *Next = nullptr;
    QToolButton *Last = nullptr;

Q_SIGNALS:
    void firstRequested();
    void priorRequested();
    void nextRequested();
    void lastRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showText();
    // The arrows in the palette's colours.
    void updateIcons();

    QLabel *m_info = nullptr;
    QString m_position;
    QString m_notice;
};
