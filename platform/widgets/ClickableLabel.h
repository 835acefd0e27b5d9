#pragma once

#include <QLabel>

// A label that acts as a button: a left click on it, or Enter or Space while it has the focus
// (it takes the focus from the Tab key, not from a click), emits clicked(). Shows the pointing
// hand over it and a focus frame while focused.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
};
