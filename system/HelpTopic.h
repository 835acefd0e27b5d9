#pragma once

#include <QString>
#include <QStringList>

// How a help topic is opened: the viewer program and its argument list (never a shell line).
struct HelpCommand
{
    QString program;
    QStringList arguments;
    QString location; // the help location: folder + help file + "::/" + topic
};

// Builds the viewer command for folder F, help file H and topic T. An empty H is the program's
// default help file, an empty F the installed help folder (with a trailing separator); no
// separator is added between F and H. A compiled help file "name.chm" is shipped as the folder
// "name" of HTML pages, so the viewer is given that page as a file URL.
[[nodiscard]] HelpCommand BuildHelpCommand(const QString &folder, const QString &helpFile, const QString &topic);

// Opens the help at a topic. When the viewer cannot be started the system's error text is shown,
// and then, when an on-line address is given, the user is offered the on-line version.
void ShowHelpTopic(const QString &folder, const QString &helpFile, const QString &topic,
                   const QString &onlineAddress);
