#pragma once

#include "platform/data/CommandExecutor.h"

#include "platform/widgets/InputBlocker.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QPushButton;

// The modal "Working..." dialog shown while a long command runs, with its Cancel. While any
// command runs the user's input elsewhere is dropped, and Esc cancels. Closing a window meanwhile
// asks whether to cancel the command and close: on Yes the command is cancelled and the window
// is closed (its own close steps included) once the command is over.
class WaitDialog final : public QDialog, public WaitIndicator
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);

    void show(const std::function<void()> &cancel) override;
    void hide() override;
    bool begin(const std::function<void()> &cancel) override;
    void end() override;

    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

protected:
    void reject() override; // Escape and the close box cancel as well

private:
    QPushButton *m_cancel = nullptr;
    std::function<void()> m_onCancel;
    std::unique_ptr<InputBlocker> m_blocker; // from begin() to end()
    QPointer<QWidget> m_closeAfter;          // the window to close once the command is over
};
