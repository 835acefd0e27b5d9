#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// While it lives, user input is dropped (not kept for later) everywhere but in the allowed window
// (a wait dialog) and the windows it opens, and Esc is recorded and reported: a long load, export
// or statement keeps the window repainting without letting the user start something else
// meanwhile, and a key pressed meanwhile does not act once the work is done. A window's close box
// is reported to onClose (the window stays open); without it the close is dropped as well.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget *allowed = nullptr, std::function<void()> onEscape = {},
                          std::function<void(QWidget *window)> onClose = {});
    ~InputBlocker() override;
    InputBlocker(const InputBlocker &) = delete;
    InputBlocker &operator=(const InputBlocker &) = delete;

    // Whether Esc was pressed (or cancelAll() came).
    [[nodiscard]] bool cancelled() const { return m_cancelled; }

    // Cancels every blocker alive as Esc would, innermost first: the program is ending (a
    // termination signal), so the work they watch stops and leaves things as a cancel does.
    static void cancelAll();
    // Whether any blocker is alive: work is under way and input is kept back.
    [[nodiscard]] static bool anyActive();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool isAllowed(QObject *watched) const;
    void cancel();

    QPointer<QWidget> m_allowed;
    std::function<void()> m_onEscape;
    std::function<void(QWidget *window)> m_onClose;
    bool m_cancelled = false;
    bool m_closing = false; // onClose runs (it may ask a question)
};
