/*
 * Builds the widgets once in the constructor and fills their texts on showing: showEvent runs
 * FormShow, which reads the version information the first time, sets the icon and labels, and
 * centres the box. The icon and link are plain labels and the strip is a plain widget, so the
 * constructor installs the box as their event filter, and eventFilter turns their mouse events
 * into clicks or a drag. m_dragging and m_dragOffset carry a drag from press to release when the
 * window system does not take it over.
 */
#include "app/VlAboutBox.h"

#include "platform/log/Logger.h"
#include "system/InstallationData.h"
#include "system/OperatingSystemInfo.h"
#include "system/VersionInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kIconSize = 32;
constexpr int kMargin = 12;

QLabel *NewLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The application's icon; the style's information picture for a program that has set none.
QIcon ApplicationIcon(const QWidget *widget)
{
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? widget->style()->standardIcon(QStyle::SP_MessageBoxInformation) : icon;
}

} // namespace

TVlAboutBox::TVlAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_readVersion(&ReadVersionInfo)
{
    setObjectName(QStringLiteral("VlAboutBox"));
    setWindowTitle(QStringLiteral("About"));

    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    PanelMain->setMinimumWidth(360);

    ImageIcon = NewLabel("ImageIcon", PanelMain);
    ImageIcon->setFixedSize(kIconSize, kIconSize);
    ImageIcon->setCursor(Qt::PointingHandCursor);
    ImageIcon->setToolTip(QStringLiteral("About Windows..."));

    LabelProduct = NewLabel("LabelProduct", PanelMain);
    QFont productFont = LabelProduct->font();
    productFont.setBold(true);
    productFont.setPixelSize(21);
    LabelProduct->setFont(productFont);
    LabelLegalNotice = NewLabel("LabelLegalNotice", PanelMain);
    LabelComments = NewLabel("LabelComments", PanelMain);

    LabelLink = NewLabel("LabelLink", PanelMain);
    QFont linkFont = LabelLink->font();
    linkFont.setUnderline(true);
    LabelLink->setFont(linkFont);
    QPalette linkColours = LabelLink->palette();
    // Taken from the label's own palette, so the link's colour goes with the current style.
    linkColours.setColor(QPalette::WindowText, linkColours.color(QPalette::Highlight));
    LabelLink->setPalette(linkColours);
    LabelLink->setCursor(Qt::PointingHandCursor);
    // The text shown is also the address opened: LabelLinkClick reads it back from the label, so
    // it must stay a complete URL.
    LabelLink->setText(InstallationData::defaultValue(QStringLiteral("About"), QStringLiteral("WebAddress")));

    // Each label gets its own width and sits in the middle of the panel: (panel - label) / 2.
    auto *main = new QVBoxLayout(PanelMain);
    main->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    main->addWidget(ImageIcon, 0, Qt::AlignLeft);
    for (QLabel *label : {LabelProduct, LabelLegalNotice, LabelComments, LabelLink})
        main->addWidget(label, 0, Qt::AlignHCenter);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    // A plain child widget does not fill its own background by default; without this the Button
    // role below would not show.
    PanelBottom->setAutoFillBackground(true);
    PanelBottom->setBackgroundRole(QPalette::Button);
    LabelBuild = NewLabel("LabelBuild", PanelBottom);
    ButtonOK = new QPushButton(QStringLiteral("OK"), PanelBottom);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // The same left margin as the main panel puts the build label under the icon.
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin / 2);
    bottom->addWidget(LabelBuild);
    bottom->addStretch(1);
    bottom->addWidget(ButtonOK);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelMain);
    layout->addWidget(PanelBottom);
    // The dialog keeps to its layout's size hint and the user cannot resize it; longer version
    // texts make it wider by themselves.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ImageIcon->installEventFilter(this);
    LabelLink->installEventFilter(this);
    PanelBottom->installEventFilter(this);
}

TVlAboutBox::~TVlAboutBox() = default;

// An empty function is accepted and counts as no version information. After the first showing a
// new reader is never called.
void TVlAboutBox::SetVersionReader(VersionReader reader)
{
    m_readVersion = std::move(reader);
}

void TVlAboutBox::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TVlAboutBox::FormShow()
{
    // The flag, not the pointer, marks the reading as done, so a reader that returned null is not
    // asked again at the next showing.
    if (!m_versionRead) {
        m_versionInfo = m_readVersion ? m_readVersion() : nullptr;
        m_versionRead = true;
    }
    const VersionResource *block = m_versionInfo.get();
    ImageIcon->setPixmap(ApplicationIcon(this).pixmap(kIconSize, kIconSize));
    LabelProduct->setText(GetVersionValue(block, QStringLiteral("ProductName")) + QLatin1Char(' ') +
                          GetVersionValue(block, QStringLiteral("ProductVersion")));
    LabelLegalNotice->setText(GetVersionValue(block, QStringLiteral("LegalCopyright")));
    LabelComments->setText(GetVersionValue(block, QStringLiteral("Comments")));
    LabelBuild->setText(QStringLiteral("Build ") + GetVersionValue(block, QStringLiteral("FileVersion")));

    // The texts decide the box's size; take it now so that the box is centred at its final size
    // before the window system shows it.
    layout()->activate();
    // With no screen at all the box stays where it is.
    if (const QScreen *place = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The frame is centred, caption included, because move() places the frame's corner. On an
        // available area of 1920 x 1040 at (0, 0), a frame of 400 x 240 goes to (760, 400).
        QRect frame = frameGeometry();
        frame.moveCenter(place->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TVlAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    // Tested first because the cast below holds only for mouse events; the rest, such as paint and
    // resize, go to the base class.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint global = mouse->globalPosition().toPoint();

    if (watched == PanelBottom) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            return PanelBottomMouseDown(global);
        // m_dragging is set only when the box does the moving itself, so after a move handed to
        // the window system this branch and the release below do nothing.
        if (type == QEvent::MouseMove && m_dragging) {
            move(global - m_dragOffset);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            return true;
        }
        return false;
    }

    // A click is a left-button release over the label the press began on.
    auto *label = qobject_cast<QWidget *>(watched);
    // Qt sends the release to the widget that took the press, even when the mouse has left it. The
    // rectangle test drops such a release, so sliding off the label before letting go cancels the
    // click.
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && label &&
        label->rect().contains(mouse->position().toPoint())) {
        if (watched == ImageIcon)
            ImageIconClick();
        else if (watched == LabelLink)
            LabelLinkClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Called by eventFilter for a left press on the strip. Both ways of dragging return true, which
// keeps the press from reaching the panel.
bool TVlAboutBox::PanelBottomMouseDown(const QPoint &globalPos)
{
    // The window system moves the window as if its caption were dragged; where it cannot, the box
    // follows the mouse itself until the button is released.
    if (QWindow *window = windowHandle(); window && window->startSystemMove())
        return true;
    m_dragging = true;
    // Keeps the grabbed point under the mouse: a press at (500, 400) with the box at (300, 100)
    // stores (200, 300), and a mouse move to (520, 410) then puts the box at (320, 110).
    m_dragOffset = globalPos - pos();
    return true;
}

void TVlAboutBox::ImageIconClick()
{
    MethodLog log(QStringLiteral("ImageIconClick()"));
    ShowOperatingSystemAbout(this, ApplicationIcon(this), m_osReleaseFile);
}

void TVlAboutBox::LabelLinkClick()
{
    MethodLog log(QStringLiteral("LabelLinkClick()"));
    const QString address = LabelLink->text();
    // A link the desktop cannot open shows nothing further.
    if (!QDesktopServices::openUrl(QUrl(address)))
        Log().note(QStringLiteral("The address %1 could not be opened").arg(address));
}
