#pragma once

#include <QColor>
#include <QObject>

class ColorChooser;
class QComboBox;
class QFontComboBox;
class QWidget;

// The Font group's three choosers, which set the SQL editor's font name, size and colour. They
// start with the editor's font as it is when they are made and do not follow later changes.
//
// The colour chosen is the editor's text colour as long as it can be read on the editor's
// background: under a look whose background is too close to it (black text under a dark skin)
// the look's own text colour shows instead, and the chosen colour comes back with a look it suits.
class FontChoosers : public QObject
{
    Q_OBJECT
public:
    // The editor is any text widget whose font and palette text colour are its text's.
    FontChoosers(QWidget *editor, QWidget *parent);

    void BarComboFontNameChange();
    // The text is read as a whole number of points; a text that is not one is shown in the
    // application's error box and the size stays.
    void BarComboFontSizeChange();
    void BarComboFontColorChange();

    [[nodiscard]] static QStringList Sizes();

    QFontComboBox *BarComboFontName = nullptr;
    QComboBox *BarComboFontSize = nullptr;
    ColorChooser *BarComboFontColor = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyTextColor();

    QWidget *m_editor;
    QColor m_textColor;
    bool m_applying = false; // the editor's palette change that ApplyTextColor itself makes
};
