/*
 * Joins a line edit and two buttons into one folder chooser. Button clicks and the keyboard
 * shortcuts go through buttonClicked(), which runs open() or clear(). The line edit's own
 * textChanged is passed on as the widget's signal, so typed and picked folders reach listeners by
 * the same path. Focus changes are followed application-wide, so that the box and its buttons
 * count as one unit being entered or left.
 */
#include "platform/widgets/FolderNameEdit.h"

#include "platform/log/Logger.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {
enum Button { Open = 0, Clear = 1 };
}

FolderNameEdit::FolderNameEdit(QWidget *parent)
    : QWidget(parent)
    , m_picker([](QWidget *owner, const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(owner, caption, start);
    })
{
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    OpenButton = new QPushButton(QStringLiteral("Open"), this);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    ClearButton = new QPushButton(QStringLiteral("Clear"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    // Inside a dialog, Return belongs to the dialog's own default button.
    OpenButton->setAutoDefault(false);
    ClearButton->setAutoDefault(false);
    // Focus given to the whole widget lands in the box.
    setFocusProxy(Edit);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Edit, 1);
    layout->addWidget(OpenButton);
    layout->addWidget(ClearButton);

    // Return and the keypad's Enter are different key codes, so each needs its own shortcut. The
    // widget context limits both to the time the box itself has the focus.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, Edit);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { buttonClicked(Open); });
    }
    connect(OpenButton, &QPushButton::clicked, this, [this] { buttonClicked(Open); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { buttonClicked(Clear); });
    connect(Edit, &QLineEdit::textChanged, this, &FolderNameEdit::textChanged);
    connect(qApp, &QApplication::focusChanged, this, &FolderNameEdit::focusMoved);
}

QString FolderNameEdit::text() const
{
    return Edit->text();
}

void FolderNameEdit::setText(const QString &text)
{
    Edit->setText(text);
}

// The picker must be callable: open() invokes it without a check.
void FolderNameEdit::setFolderPicker(FolderPicker picker)
{
    m_picker = std::move(picker);
}

void FolderNameEdit::buttonClicked(int index)
{
    Log().message(QString::fromLatin1(metaObject()->className()));
    if (index == Open)
        open();
    else
        clear();
}

void FolderNameEdit::open()
{
    const QString chosen = m_picker(this, m_caption, text());
    // A cancelled picker answers nothing and leaves the box as it is.
    if (!chosen.isEmpty() && chosen != text())
        setText(chosen);
}

void FolderNameEdit::clear()
{
    // Clearing hands on the empty value even when the box is empty already, so that whatever the
    // editor is bound to holds it afterwards.
    if (text().isEmpty())
        Q_EMIT textChanged(QString());
    else
        Edit->clear();
}

// isAncestorOf() is false across windows, so a dialog parented to this widget counts as outside.
bool FolderNameEdit::holds(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

// Going from the box to a button has both ends inside and sends nothing. A null widget, as when
// the application loses the focus, counts as outside.
void FolderNameEdit::focusMoved(QWidget *from, QWidget *to)
{
    const bool wasInside = holds(from);
    const bool isInside = holds(to);
    if (!wasInside && isInside)
        Q_EMIT entered();
    else if (wasInside && !isInside)
        Q_EMIT left();
}
