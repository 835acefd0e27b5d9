#pragma once

#include <QObject>

class ImageList;

// The menu image module: the shared image list "MainMenu" that commands, alerts, the results
// frame and the settings frame take their pictures from by index, and a second list with each
// picture drawn opaque on the window colour.
class TMenuImages : public QObject
{
    Q_OBJECT
public:
    explicit TMenuImages(QObject *parent = nullptr);

    ImageList *MainMenu = nullptr;
    ImageList *OpaqueImages = nullptr;
};
