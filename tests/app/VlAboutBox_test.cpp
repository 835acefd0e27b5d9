/*
 * Opens the About box and works it with simulated clicks and a drag, comparing its labels with the
 * version resource and the installation defaults. Where a test needs other data, it sets the
 * version reader or the os-release file before the box is first shown. The link test also changes
 * process-wide state, the https handler and PATH, and puts it back before it checks the outcome.
 */
#include "app/VlAboutBox.h"
#include "system/InstallationData.h"
#include "system/VersionInfo.h"
#include "tests/support/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>

// Receives the addresses the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Looked up by name when an address is opened, so it has to stay a slot called open that takes
    // one QUrl.
    void open(const QUrl &url) { urls << url; }
};

namespace {

class AboutBox : public IsolatedTest
{
protected:
    static void Show(TVlAboutBox &box)
    {
        box.show();
        // ASSERT_TRUE leaves only this helper; a test whose box never appears goes on after the
        // call.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
};

TEST_F(AboutBox, shows_the_version_values_centred_and_the_build_under_the_icon)
{
    TVlAboutBox box;
    Show(box);
    const auto block = ReadVersionInfo();

    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.windowFlags() &
                  (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
              Qt::WindowFlags());
    EXPECT_EQ(box.minimumSize(), box.maximumSize());

    EXPECT_EQ(box.LabelProduct->text(), "Quillon 1.0");
    EXPECT_TRUE(box.LabelProduct->font().bold());
    EXPECT_EQ(box.LabelProduct->font().pixelSize(), 21);
    EXPECT_EQ(box.LabelLegalNotice->text(), GetVersionValue(block.get(), "LegalCopyright"));
    EXPECT_EQ(box.LabelComments->text(), GetVersionValue(block.get(), "Comments"));
    // The pattern demands four numbers, since the comparison after it would also hold if both
    // sides lacked the version.
    EXPECT_TRUE(QRegularExpression(R"(^Build \d+\.\d+\.\d+\.\d+$)").match(box.LabelBuild->text()).hasMatch())
        << box.LabelBuild->text().toStdString();
    EXPECT_EQ(box.LabelBuild->text(), "Build " + GetVersionValue(block.get(), "FileVersion"));

    EXPECT_EQ(box.LabelLink->text(), "https://www.veltrano.com");
    EXPECT_EQ(box.LabelLink->text(), InstallationData::defaultValue("About", "WebAddress"));
    EXPECT_TRUE(box.LabelLink->font().underline());
    EXPECT_EQ(box.LabelLink->palette().color(QPalette::WindowText), box.palette().color(QPalette::Highlight));
    EXPECT_EQ(box.LabelLink->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_EQ(box.ImageIcon->size(), QSize(32, 32));
    EXPECT_FALSE(box.ImageIcon->pixmap().isNull());
    EXPECT_EQ(box.ImageIcon->toolTip(), "About Windows...");
    EXPECT_EQ(box.ImageIcon->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(box.ButtonOK->isDefault());

    for (const QLabel *label : {box.LabelProduct, box.LabelLegalNotice, box.LabelComments, box.LabelLink}) {
        EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
        // Rounds down as integer division does, e.g. (301 - 100) / 2 = 100. An empty label could
        // be centred too, hence the check before.
        EXPECT_EQ(label->x(), (box.PanelMain->width() - label->width()) / 2)
            << label->objectName().toStdString();
    }
    EXPECT_EQ(box.LabelBuild->mapTo(&box, QPoint()).x(), box.ImageIcon->mapTo(&box, QPoint()).x());

    const QPoint centre = box.screen()->availableGeometry().center();
    // One pixel is allowed for rounding, as an even width or height has no exact middle pixel.
    EXPECT_LE((box.frameGeometry().center() - centre).manhattanLength(), 1);

    QTest::mouseClick(box.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AboutBox, reads_the_version_once_and_shows_empty_labels_without_one)
{
    TVlAboutBox box;
    int reads = 0;
    // A null resource means there is no version data. The count shows that setting the reader
    // reads nothing and that the second show does not read again.
    box.SetVersionReader([&reads] {
        ++reads;
        return std::unique_ptr<VersionResource>();
    });
    EXPECT_EQ(reads, 0);
    Show(box);
    box.hide();
    Show(box);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(box.LabelProduct->text().trimmed(), "");
    EXPECT_EQ(box.LabelLegalNotice->text(), "");
    EXPECT_EQ(box.LabelComments->text(), "");
    EXPECT_EQ(box.LabelBuild->text(), "Build ");
}

TEST_F(AboutBox, the_link_opens_the_address_and_a_failure_shows_nothing)
{
    TVlAboutBox box;
    Show(box);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QTest::mouseClick(box.LabelLink, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl("https://www.veltrano.com")});

    // No handler and no browser to be found (the offscreen platform opens nothing either).
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // With an empty folder as PATH, no browser or opener can be found through it.
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    LogCapture log;
    ModalAnswerer answers;
    QTest::mouseClick(box.LabelLink, Qt::LeftButton);
    QTest::qWait(100);
    qputenv("PATH", path);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(log.contains("The address https://www.veltrano.com could not be opened"));
    EXPECT_TRUE(box.isVisible());
}

TEST_F(AboutBox, the_icon_shows_the_operating_system_about_information)
{
    const QString release = home() + "/os-release";
    QFile file(release);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("NAME=\"Acme OS\"\nVERSION=\"3 (cliff)\"\n");
    file.close();

    TVlAboutBox box;
    box.SetOsReleaseFile(release);
    Show(box);
    // Set up before the click, because the message box comes and is answered while mouseClick is
    // still running.
    ModalAnswerer answers({QMessageBox::Ok});
    QTest::mouseClick(box.ImageIcon, Qt::LeftButton);
    ASSERT_EQ(answers.texts().size(), 1);
    // NAME and VERSION lose their quotes and are joined by a blank; the kernel release differs
    // between machines, so only the start is compared.
    EXPECT_TRUE(answers.texts().first().startsWith("Acme OS 3 (cliff)\nKernel: Linux "))
        << answers.texts().first().toStdString();
    EXPECT_TRUE(box.isVisible());
}

TEST_F(AboutBox, pressing_on_the_bottom_strip_drags_the_window)
{
    TVlAboutBox box;
    Show(box);
    const QPoint start = box.pos();
    QTest::mousePress(box.PanelBottom, Qt::LeftButton, {}, QPoint(5, 5));
    // The points count from the strip, which moves with the window: 55 - 5 and 35 - 5 give the
    // shift of (50, 30). The release uses the same local point, by then further on across the
    // screen, and must not move the window again.
    QTest::mouseMove(box.PanelBottom, QPoint(55, 35));
    QTest::mouseRelease(box.PanelBottom, Qt::LeftButton, {}, QPoint(55, 35));
    EXPECT_EQ(box.pos(), start + QPoint(50, 30));
    EXPECT_TRUE(box.isVisible());
}

} // namespace

#include "VlAboutBox_test.moc"
