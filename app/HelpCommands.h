#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;

// The commands of the Help group: the SQL and error references (their hints carry the vendor's
// on-line addresses; they run nothing of their own and so stay disabled), the release notes, the
// product page opened in the desktop's browser, and the about box.
class HelpCommands : public QObject
{
    Q_OBJECT
public:
    explicit HelpCommands(QWidget *window);

    void HelpReleaseNotesExecute();
    // Opens the address held in the command's hint; when the desktop cannot open it, the system's
    // text for the reason is shown in an error box (OK, Help), and nothing else changes.
    void HelpProductPageExecute();
    void HelpAboutExecute();

    QAction *HelpSQLReference = nullptr;
    QAction *HelpErrorMessages = nullptr;
    QAction *HelpReleaseNotes = nullptr;
    QAction *HelpProductPage = nullptr;
    QAction *HelpAbout = nullptr;

private:
    QWidget *m_window;
    QString m_productPage;
};
