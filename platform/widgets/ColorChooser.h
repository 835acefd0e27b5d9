#pragma once

#include <QColor>
#include <QToolButton>

// A button showing a colour, with a drop-down of standard colours and a custom-colour button that
// opens the colour dialog. Picking a colour (or setColor with another colour) emits colorChanged.
// Every colour shows in a thin frame, so that it stands out from a background of its own colour.
class ColorChooser : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorChooser(QWidget *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // The colours offered in the drop-down, row by row.
    [[nodiscard]] static QList<QColor> standardColors();

Q_SIGNALS:
    void colorChanged(const QColor &color);

protected:
    // The letter on the button is drawn again in a new palette's button text.
    void changeEvent(QEvent *event) override;

private:
    void chooseCustomColor();
    void updateIcon();

    QColor m_color = Qt::black;
};
