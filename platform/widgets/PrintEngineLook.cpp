/*
 * Holds the look settings for print dialogs in one shared object, announces real changes and puts
 * the look on a dialog on request; a changed setting does not by itself restyle dialogs that were
 * given a look earlier.
 */
#include "platform/widgets/PrintEngineLook.h"

#include "platform/widgets/LookAndFeelController.h"

#include <QStyle>
#include <QWidget>

PrintEngineLook &PrintEngineLook::instance()
{
    static PrintEngineLook look;
    return look;
}

void PrintEngineLook::setDialogsLookAndFeel(const LookAndFeel &look)
{
    if (m_settings.dialogsLookAndFeel == look)
        return;
    m_settings.dialogsLookAndFeel = look;
    Q_EMIT changed();
}

void PrintEngineLook::setPreviewDialogStyle(const QString &style)
{
    if (m_settings.previewDialogStyle == style)
        return;
    m_settings.previewDialogStyle = style;
    Q_EMIT changed();
}

void PrintEngineLook::applyTo(QWidget *dialog) const
{
    // A dialog's own skin name counts whenever it names a skin.
    const EffectiveLook look =
        EffectiveLook::of(m_settings.dialogsLookAndFeel, true, LookAndFeelController::effectiveLook().touch);
    QStyle *style = look.createStyle();
    // QWidget::setStyle() takes no ownership; the parent is what deletes the style together with
    // the dialog.
    style->setParent(dialog);
    dialog->setStyle(style);
    dialog->setPalette(look.palette());
}

void PrintEngineLook::refreshPrinters()
{
    Q_EMIT printersChanged();
}
