#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTimer;

// The find panel above a data grid: the rows shown are those with the typed text in any visible
// column. The text applies a moment after typing stops, or at once with Enter or "Find"; "Clear"
// and Esc empty it.
class GridFindPanel : public QWidget
{
    Q_OBJECT
public:
    explicit GridFindPanel(QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text); // without signalling
    void focusEditor();
    [[nodiscard]] QLineEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void findRequested(const QString &text);

private:
    void apply();

    QLineEdit *m_editor;
    QPushButton *m_find;
    QPushButton *m_clear;
    QTimer *m_delay;
};
