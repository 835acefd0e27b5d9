#pragma once

#include <QObject>

class ColorChooser;
class QComboBox;
class QFontComboBox;
class QPlainTextEdit;
class QWidget;

// The Font group's three choosers, which set the SQL editor's font name, size and colour. They
// start with the editor's font as it is when they are made and do not follow later changes.
class FontChoosers : public QObject
{
    Q_OBJECT
public:
    FontChoosers(QPlainTextEdit *editor, QWidget *parent);

    void BarComboFontNameChange();
    // The text is read as a whole number of points; a text that is not one is shown in the
    // application's error box and the size stays.
    void BarComboFontSizeChange();
    void BarComboFontColorChange();

    [[nodiscard]] static QStringList Sizes();

    QFontComboBox *BarComboFontName = nullptr;
    QComboBox *BarComboFontSize = nullptr;
    ColorChooser *BarComboFontColor = nullptr;

private:
    QPlainTextEdit *m_editor;
};
