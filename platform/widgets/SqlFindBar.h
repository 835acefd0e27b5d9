#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlEditor;

// The find and replace bar of an SqlEditor, shown below it: Ctrl+F (find) and Ctrl+H (replace)
// while the editor has the focus open it with the selected word; Enter finds the next occurrence,
// Shift+Enter the previous one, Esc closes the bar and gives the focus back to the editor. It
// says "No match" when there is none and how many it replaced.
class SqlFindBar final : public QWidget
{
    Q_OBJECT
public:
    explicit SqlFindBar(SqlEditor *editor, QWidget *parent = nullptr);

    void showFind();
    void showReplace();

    [[nodiscard]] QLineEdit *findEdit() const { return m_find; }
    [[nodiscard]] QLineEdit *replaceEdit() const { return m_replace; }
    [[nodiscard]] QCheckBox *matchCase() const { return m_case; }
    [[nodiscard]] QCheckBox *wholeWords() const { return m_words; }
    [[nodiscard]] QLabel *status() const { return m_status; }

    void findNext();
    void findPrevious();
    void replaceNext();
    void replaceAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(bool replacing);
    void close();
    void found(bool any);

    SqlEditor *m_editor;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_words = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_replaceRow = nullptr;
};
