#pragma once

#include "platform/VersionResource.h"

#include <QDialog>
#include <QPoint>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

// The "About" box: the application's icon, the product name and version, the legal notice, the
// comments and the maker's web address, and a bottom strip with the build number and "OK". The
// texts come from the program's version information, read when the box is first shown; a program
// without one shows empty labels and "Build " alone.
//
// Clicking the icon shows the operating system's about information; clicking the web address
// opens it in the desktop's browser; pressing the mouse on the bottom strip drags the window.
class TVlAboutBox : public QDialog
{
    Q_OBJECT
public:
    using VersionReader = std::function<std::unique_ptr<VersionResource>()>;

    explicit TVlAboutBox(QWidget *parent = nullptr);
    ~TVlAboutBox() override;

    // Where the version information comes from; ReadVersionInfo() unless replaced before the
    // first showing.
    void SetVersionReader(VersionReader reader);
    // The os-release file the icon's about information reads; the system's own when empty.
    void SetOsReleaseFile(const QString &path) { m_osReleaseFile = path; }

    QWidget *PanelMain = nullptr;
    QLabel *ImageIcon = nullptr;
    QLabel *LabelProduct = nullptr;
    QLabel *LabelLegalNotice = nullptr;
    QLabel *LabelComments = nullptr;
    QLabel *LabelLink = nullptr;
    QWidget *PanelBottom = nullptr;
    QLabel *LabelBuild = nullptr;
    QPushButton *ButtonOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void ImageIconClick();
    void LabelLinkClick();
    // True when the press starts a drag of the window.
    bool PanelBottomMouseDown(const QPoint &globalPos);

    VersionReader m_readVersion;
    bool m_versionRead = false;
    std::unique_ptr<VersionResource> m_versionInfo;
    QString m_osReleaseFile;
    // A drag done by the box itself where the window system cannot move the window.
    bool m_dragging = false;
    QPoint m_dragOffset;
};
