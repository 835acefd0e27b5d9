#pragma once

#include <QLabel>

class SqlEditor;

// A status bar panel showing the keyboard state: "CAPS" while caps lock is on, and "INS" or "OVR"
// for the editor's insert or overwrite mode (toggled with the Insert key). The desktop does not
// tell applications the caps lock state, so it is inferred from typed letters and the Shift key,
// and is unknown (not shown) until a letter has been typed.
class KeyboardStatePanel : public QLabel
{
    Q_OBJECT
public:
    explicit KeyboardStatePanel(QWidget *parent = nullptr);

    // Follows key presses in the editor; Insert toggles its overwrite mode.
    void watch(SqlEditor *editor);

    [[nodiscard]] bool capsLock() const { return m_capsLock; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    SqlEditor *m_editor = nullptr;
    bool m_capsLock = false;
};
