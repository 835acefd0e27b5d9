#pragma once

#include <QObject>

// While it lives, user input goes nowhere but Esc, which it records: a long load or export keeps
// the window repainting (the caller processes events now and then) without letting the user start
// something else meanwhile.
class InputBlocker : public QObject
{
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker &) = delete;
    InputBlocker &operator=(const InputBlocker &) = delete;

    // Whether Esc was pressed.
    [[nodiscard]] bool cancelled() const { return m_cancelled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_cancelled = false;
};
