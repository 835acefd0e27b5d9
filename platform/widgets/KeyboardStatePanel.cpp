/*
 * Shows the caps lock and insert or overwrite state, learnt from key presses in the watched
 * editor. Caps lock is inferred from typed letters, so a change shows only with the next letter.
 * The text is rebuilt by refresh, so an overwrite mode set elsewhere appears when that next runs.
 */
#include "platform/widgets/KeyboardStatePanel.h"

#include "platform/widgets/SqlEditor.h"

#include <QEvent>
#include <QKeyEvent>

KeyboardStatePanel::KeyboardStatePanel(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("KeyboardStatePanel"));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("CAPS  NUM  OVR")) + 8);
    refresh();
}

void KeyboardStatePanel::watch(SqlEditor *editor)
{
    m_editor = editor;
    editor->installEventFilter(this);
    refresh();
}

bool KeyboardStatePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            m_editor->setOverwriteMode(!m_editor->overwriteMode());
            refresh();
            // Consumed, so the editor does not handle the same Insert press after the mode was
            // switched here.
            return true;
        }
        const QString text = key->text();
        // Letters without separate cases say nothing about caps lock and leave the state alone.
        if (text.size() == 1 && text.at(0).isLetter() && text.at(0).toUpper() != text.at(0).toLower()) {
            const bool shifted = key->modifiers().testFlag(Qt::ShiftModifier);
            // "A" without Shift or "a" with Shift means caps lock is on; "A" with Shift means it
            // is off.
            m_capsLock = text.at(0).isUpper() != shifted;
            refresh();
        }
    }
    return QLabel::eventFilter(watched, event);
}

void KeyboardStatePanel::refresh()
{
    QStringList parts;
    if (m_capsLock)
        parts << QStringLiteral("CAPS");
    parts << (m_editor && m_editor->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    setText(parts.join(QStringLiteral("  ")));
}
