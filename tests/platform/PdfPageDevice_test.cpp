#include "platform/printing/PdfPageDevice.h"
#include "platform/printing/PdfPaintEngine.h"
#include "platform/printing/PrintReport.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>

#include <functional>

namespace {

class PdfPageDeviceTest : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        if (!HavePdfTools())
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    }

    [[nodiscard]] QString path(const char *name) const
    {
        return home() + QLatin1Char('/') + QLatin1String(name);
    }

    // Paints pages (one per function) into a PDF file and returns its path.
    QString write(const char *name,
                  const std::vector<std::function<void(QPainter &, PdfPageDevice &)>> &pages)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        PdfPageDevice device(out, PrintReport::pageLayout());
        device.setTitle(QStringLiteral("Täst (1)"));
        device.setCreator(QStringLiteral("Quillon tests"));
        QPainter painter(&device);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                device.newPage();
            pages[i](painter, device);
        }
        painter.end();
        EXPECT_TRUE(device.finish());
        out.close();
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(file, qEnvironmentVariable("KEEP_PDF") + QLatin1Char('/') + QLatin1String(name));
        return file;
    }

    // The first page as an image of `dpi` dots per inch, from poppler's renderer; null when it
    // is not installed.
    [[nodiscard]] QImage render(const QString &pdf, int dpi) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            return {};
        const QString prefix = home() + QStringLiteral("/page");
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                           QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
        return QImage(prefix + QStringLiteral(".png"));
    }
};

QFont Sans(double points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Text of every kind reads back as it was written: ASCII with the characters a PDF string must
// escape, accented Latin composed and with a combining mark, Greek, Cyrillic, ideographs from a
// fallback font, shaped Arabic, and characters no font has (drawn as boxes that stand for them);
// through QPainter::drawText and through the engine's own simple-text path.
TEST_F(PdfPageDeviceTest, text_in_any_script_reads_back_and_the_metadata_is_kept)
{
    const QStringList lines = {
        QStringLiteral("plain (parenthesised) back\\slash 100%"),
        QString::fromUtf8("Zoë café naïve façade"),
        QString::fromUtf8("e\u0301te\u0301 combining"),
        QString::fromUtf8("Ελληνικά Кириллица"),
        QString::fromUtf8("日本語の行 中文"),
        QString::fromUtf8("مرحبا"),
        QString::fromUtf8("कोई फ़ॉन्ट नहीं"), // no font here has Devanagari: boxes that read back
    };
    const QString file =
        write("scripts.pdf", {[&](QPainter &painter, PdfPageDevice &device) {
                  painter.setFont(Sans(12));
                  const double line = device.logicalDpiY() / 4.0;
                  for (int i = 0; i < lines.size(); ++i)
                      painter.drawText(QPointF(100, line * (i + 1)), lines[i]);
                  PdfPaintEngine *engine = PdfPaintEngine::of(painter);
                  ASSERT_NE(engine, nullptr);
                  const QString simple = QStringLiteral("simple path 12345");
                  ASSERT_GT(engine->prepareSimpleText(painter.font(), simple), 0);
                  engine->drawPrepared(painter, QPointF(100, line * (lines.size() + 1)));
                  EXPECT_LT(engine->prepareSimpleText(painter.font(), QString::fromUtf8("日本")), 0)
                      << "not in DejaVu Sans";
                  EXPECT_LT(engine->prepareSimpleText(painter.font(), QString::fromUtf8("e\u0301")), 0)
                      << "needs shaping";
              }});
    const QStringList pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages.front();
    for (const QString &expected : lines) {
        if (expected.startsWith(QChar(0x0645)))
            continue; // checked below
        EXPECT_TRUE(text.contains(expected.normalized(QString::NormalizationForm_C)) ||
                    text.contains(expected))
            << expected.toStdString() << "\n"
            << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("simple path 12345"))) << text.toStdString();
    // Shaped scripts: the letters are all there, whatever order the reader puts them in.
    for (const char16_t c : {u'\u0645', u'\u0631', u'\u062D', u'\u0628', u'\u0627'})
        EXPECT_TRUE(text.contains(QChar(c))) << static_cast<int>(c) << "\n" << text.toStdString();
    EXPECT_EQ(PdfInfo(file, QStringLiteral("Title")), QString::fromUtf8("Täst (1)"));
    EXPECT_EQ(PdfInfo(file, QStringLiteral("Creator")), QStringLiteral("Quillon tests"));
    EXPECT_EQ(PdfInfo(file, QStringLiteral("Page size")), QStringLiteral("612 x 792 pts (letter)"));
}

// More distinct characters than the 256 codes of a simple font: the face gets several, each
// embedded with its own subset and map, and every character still reads back.
TEST_F(PdfPageDeviceTest, a_thousand_distinct_characters_read_back_across_several_fonts_of_a_face)
{
    QStringList rows;
    for (int row = 0; row < 25; ++row) {
        QString line;
        for (int i = 0; i < 40; ++i)
            line.append(QChar(0x4E00 + row * 40 + i));
        rows << line;
    }
    rows << QString::fromUtf8("ĀāĂăĄąĆćĈĉĊċČčĎďĐđĒēĔĕĖėĘęĚěĜĝĞğĠġĢģĤĥĦħĨĩĪīĬĭĮįİıĲĳĴĵĶķĸĹĺĻļĽľĿŀŁłŃńŅņŇňŉŊŋŌō"
                              "ŎŏŐőŒœŔŕŖŗŘřŚśŜŝŞşŠšŢţŤťŦŧŨũŪūŬŭŮůŰűŲųŴŵŶŷŸŹźŻżŽž")
                .left(60);
    rows << QString::fromUtf8("ƀƁƂƃƄƅƆƇƈƉƊƋƌƍƎƏƐƑƒƓƔƕƖƗƘƙƚƛƜƝƞƟƠơƢƣƤƥƦƧƨƩƪƫƬƭƮƯưƱƲƳƴƵƶƷƸƹƺƻƼƽƾƿ");
    rows << QString::fromUtf8("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψω");
    rows << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
    const QString file = write("many.pdf", {[&](QPainter &painter, PdfPageDevice &device) {
                                   painter.setFont(Sans(9));
                                   const double line = device.logicalDpiY() / 6.0;
                                   for (int i = 0; i < rows.size(); ++i)
                                       painter.drawText(QPointF(50, line * (i + 1)), rows[i]);
                               }});
    const QStringList pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    const QStringList read = PdfLines(pages.front());
    for (const QString &row : rows)
        EXPECT_TRUE(read.contains(row)) << row.toStdString();
}

// Pages keep their own drawing: the clip set before a translation clips where it was set, a
// filled rectangle and an image land where they were drawn, the right way up.
TEST_F(PdfPageDeviceTest, clipping_filling_and_images_land_where_they_were_drawn)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0)); // top left red
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255)); // bottom row blue
    picture.setPixel(1, 1, qRgb(0, 0, 255));
    const QString file = write(
        "shapes.pdf", {[&](QPainter &painter, PdfPageDevice &device) {
            const double inch = device.logicalDpiX();
            painter.save();
            painter.setClipRect(QRectF(0, 0, inch, inch));
            painter.translate(inch / 2, 0);
            painter.fillRect(QRectF(0, 0, 4 * inch, inch), Qt::black); // only its part in the clip shows
            painter.restore();
            painter.drawImage(QRectF(2 * inch, 2 * inch, inch, inch), picture);
            painter.setPen(QPen(Qt::black, inch / 20));
            painter.drawLine(QPointF(0, 4 * inch), QPointF(inch, 4 * inch));
            // Text drawn by the engine itself, right after a clip was set, is clipped too.
            painter.save();
            painter.setClipRect(QRectF(0, 5 * inch, inch / 2, inch));
            PdfPaintEngine *engine = PdfPaintEngine::of(painter);
            ASSERT_NE(engine, nullptr);
            ASSERT_GT(engine->prepareSimpleText(Sans(72), QString(4, QChar(0x2588))), 0); // full blocks
            engine->drawPrepared(painter, QPointF(0, 5.8 * inch));
            painter.restore();
        }});
    const QImage page = render(file, 20);
    if (page.isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    // 20 dots per inch; the paint area starts at the 0.5 inch margins (10 dots).
    const auto at = [&](double x, double y) {
        return QColor(page.pixel(10 + qRound(x * 20), 10 + qRound(y * 20)));
    };
    EXPECT_LT(at(0.75, 0.5).lightness(), 60) << "inside the clip, filled";
    EXPECT_GT(at(0.25, 0.5).lightness(), 200) << "inside the clip, left of the fill";
    EXPECT_GT(at(2.0, 0.5).lightness(), 200) << "filled, but outside the clip";
    EXPECT_GT(at(2.5, 2.2).red(), 200);
    EXPECT_LT(at(2.5, 2.2).blue(), 80) << "the image's top row at the top";
    EXPECT_GT(at(2.5, 2.8).blue(), 200);
    EXPECT_LT(at(0.5, 4.0).lightness(), 100) << "the line";
    EXPECT_LT(at(0.25, 5.5).lightness(), 60) << "the blocks, inside their clip";
    EXPECT_GT(at(1.0, 5.5).lightness(), 200) << "the blocks, outside their clip";
}

// A face without TrueType outlines (a Type 1 or CFF font) is embedded as drawn glyph outlines
// with its text map: its text reads back and its glyphs are painted.
TEST_F(PdfPageDeviceTest, a_font_without_truetype_outlines_is_embedded_as_outlines)
{
    // Nimbus Sans (fonts-urw-base35) comes as Type 1 and as CFF; Qt picks one of them.
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setPointSizeF(40);
    if (!QFontInfo(font).family().startsWith(QStringLiteral("Nimbus Sans")) ||
        !QRawFont::fromFont(font).fontTable("glyf").isEmpty())
        GTEST_SKIP() << "Nimbus Sans (fonts-urw-base35) is not installed";
    const QString file = write("cff.pdf", {[&](QPainter &painter, PdfPageDevice &) {
                                   painter.setFont(font);
                                   painter.drawText(QPointF(0, 600), QStringLiteral("Hello CFF"));
                               }});
    EXPECT_TRUE(PdfLines(PdfPages(file).value(0)).contains(QStringLiteral("Hello CFF")));
    const QImage page = render(file, 72);
    if (page.isNull())
        return;
    int dark = 0;
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += QColor(page.pixel(x, y)).lightness() < 128;
    EXPECT_GT(dark, 20) << "the glyphs are painted";
}

} // namespace
