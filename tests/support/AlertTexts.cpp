/*
 * Flattens the visible pop-ups into one list, in the manager's order, so a pop-up with several
 * messages contributes several entries.
 */
#include "tests/support/AlertTexts.h"

#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"

QStringList AlertTexts()
{
    QStringList texts;
    for (AlertPopup *popup : SystemModule()->dxAlertWindowManager1->visiblePopups())
        for (int i = 0; i < popup->messageCount(); ++i)
            texts << popup->message(i).text;
    return texts;
}
