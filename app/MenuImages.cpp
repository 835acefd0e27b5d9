/*
 * Loads numbered picture resources into one image list, then paints each entry onto a square of
 * the window colour to fill a second list under the same index.
 */
#include "app/MenuImages.h"

#include "platform/widgets/ImageList.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

TMenuImages::TMenuImages(QObject *parent)
    : QObject(parent)
    , MainMenu(new ImageList(QStringLiteral("MainMenu"), this))
    , OpaqueImages(new ImageList(QStringLiteral("MainMenuOpaque"), this))
{
    setObjectName(QStringLiteral("MenuImages"));
    // Resource files are named by their index in the list: 000.png, 001.png, ... 103.png.
    const QDir images(QStringLiteral(":/menuimages"));
    for (const QString &file : images.entryList(QDir::Files, QDir::Name)) {
        bool ok = false;
        // 007.png gives index 7; a file whose name is not a whole number is skipped.
        const int index = QFileInfo(file).completeBaseName().toInt(&ok);
        if (ok)
            MainMenu->setIcon(index, QIcon(images.filePath(file)));
    }

    const QColor window = QApplication::palette().color(QPalette::Window);
    for (int i = 0; i < MainMenu->count(); ++i) {
        QPixmap opaque(32, 32);
        opaque.fill(window);
        // An index without a picture still gets a plain square, so an index means the same picture
        // in both lists.
        if (const QIcon icon = MainMenu->icon(i); !icon.isNull()) {
            QPainter painter(&opaque);
            icon.paint(&painter, opaque.rect());
        }
        OpaqueImages->setIcon(i, QIcon(opaque));
    }
}
