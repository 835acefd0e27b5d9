/*
 * Turns painted pages into a PDF: content gathers in one buffer, ending a page hands that buffer
 * to a worker for compression, and finished pages go to the writer in page order. The writer, the
 * faces and the images are touched only on the calling thread; a worker sees just its own buffer
 * and promise. Numbers for the page tree and the shared resources are taken at the start, so pages
 * can name them long before finish() writes them.
 */
#include "platform/printing/PdfDocument.h"

#include "platform/printing/PdfFontFace.h"
#include "platform/printing/PdfNumbers.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QThread>

namespace {

// zlib's level 4 makes pages of table cells a few percent larger than its default and takes a
// third of the time.
constexpr int kPageCompression = 4;
// Pages compressed ahead of the file: enough to keep the pool's threads busy, few enough to keep
// the memory flat.
constexpr std::size_t kMostPending = 8;

// A text string of the document's information: UTF-16 with its byte order mark, in hex.
QByteArray TextString(const QString &text)
{
    // Hex digits need no escaping, so a title may hold backslashes or unbalanced parentheses,
    // which a literal PDF string could not take bare.
    QByteArray out("<FEFF");
    PdfNumbers::appendUtf16Hex(out, text);
    return out + '>';
}

QByteArray DateString(const QDateTime &when)
{
    const int offset = when.offsetFromUtc();
    // The sign is written on its own, so hours and minutes are split from the absolute offset:
    // -12600 seconds is 210 minutes and ends the string as -03'30'.
    const int minutes = std::abs(offset) / 60;
    return "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (offset < 0 ? '-' : '+') +
           QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(minutes % 60).rightJustified(2, '0') + "')";
}

} // namespace

PdfDocument::PdfDocument(QIODevice &out, const QPageLayout &layout, int resolution)
    : m_file(out)
    , m_layout(layout)
    , m_resolution(resolution)
{
    // Every page names both objects, yet their contents are known only when the last page is done.
    m_pagesObject = m_file.reserve();
    m_resourcesObject = m_file.reserve();
    // Device units to points, y upwards, from the top left corner of the paint area.
    const QRectF page = m_layout.fullRectPoints();
    const QRectF paint = m_layout.paintRectPoints();
    // At 1200 dpi the scale is 0.06. With a page 842 points high and a top margin of 36, y = 0
    // lands at 806 and y = 100 at 800, since the negative scale turns the axis over.
    const double scale = 72.0 / m_resolution;
    m_pagePrefix = "q " + QByteArray::number(scale, 'g', 8) + " 0 0 " + QByteArray::number(-scale, 'g', 8);
    m_pagePrefix.append(' ');
    PdfNumbers::append(m_pagePrefix, paint.left());
    m_pagePrefix.append(' ');
    PdfNumbers::append(m_pagePrefix, page.height() - paint.top());
    m_pagePrefix.append(" cm\n");
    m_content.reserve(128 * 1024);
    m_content.append(m_pagePrefix);
    // The painting thread and the others compressing.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

PdfDocument::~PdfDocument()
{
    // A document given up on: its pages are not written, but their compressions are waited for.
    for (PendingPage &pending : m_pending)
        pending.deflated.wait();
}

QSizeF PdfDocument::paintSize() const
{
    const QRectF paint = m_layout.paintRectPoints();
    return paint.size() * (m_resolution / 72.0);
}

void PdfDocument::newPage()
{
    endPage();
}

// Closes the current page and readies an empty one. finish() calls this too, so a document that
// was never painted on still has one page.
void PdfDocument::endPage()
{
    PendingPage pending;
    // Numbers are taken here, on the calling thread, so they follow page order however the
    // compressions finish.
    pending.contents = m_file.reserve();
    pending.page = m_file.reserve();
    m_content.append("Q\n");
    auto promise = std::make_shared<std::promise<QByteArray>>();
    pending.deflated = promise->get_future();
    // The task owns the content and shares the promise, so it depends on nothing that changes
    // below while it runs.
    m_pool.start([promise, content = std::move(m_content)] {
        try {
            promise->set_value(PdfFileWriter::deflate(content, kPageCompression));
        } catch (...) {
            promise->set_exception(std::current_exception()); // out of memory: thrown where it is written
        }
    });
    m_pending.push_back(std::move(pending));
    m_content = QByteArray();
    m_content.reserve(128 * 1024);
    m_content.append(m_pagePrefix);
    writePending(false);
}

// Only the front page is looked at, so a later page that is compressed sooner waits its turn.
// Without wait, a front page still in work ends the loop while at most 8 are pending; with a
// ninth, get() blocks until that page is done, which holds back the painting. get() also rethrows
// what the worker caught.
void PdfDocument::writePending(bool wait)
{
    if (m_pageRest.isEmpty()) {
        const QRectF full = m_layout.fullRectPoints();
        m_pageRest = " 0 R/MediaBox[0 0 ";
        PdfNumbers::append(m_pageRest, full.width());
        m_pageRest.append(' ');
        PdfNumbers::append(m_pageRest, full.height());
        m_pageRest.append("]/Resources ")
            .append(QByteArray::number(m_resourcesObject))
            .append(" 0 R/Contents ");
    }
    while (!m_pending.empty()) {
        PendingPage &next = m_pending.front();
        if (!wait && m_pending.size() <= kMostPending &&
            next.deflated.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        m_file.writeDeflated(next.contents, {}, next.deflated.get());
        m_file.writeObject(next.page, "<</Type/Page/Parent " + QByteArray::number(m_pagesObject) +
                                          m_pageRest + QByteArray::number(next.contents) + " 0 R>>");
        m_pages.push_back(next.page);
        m_pending.pop_front();
    }
}

bool PdfDocument::finish()
{
    if (m_finished)
        return !m_file.failed();
    m_finished = true;
    // The last page must be queued before everything pending is written. The faces come after the
    // pages because painting can add glyphs to them up to the end.
    endPage();
    writePending(true);
    QByteArray fonts;
    for (const auto &face : m_faces) {
        // A face may have split its glyphs over several fonts, each with its own resource name and
        // object.
        face->write(m_file);
        for (int i = 0; i < face->fontCount(); ++i)
            fonts.append('/')
                .append(face->resourceName(i))
                .append(' ')
                .append(QByteArray::number(face->objectNumber(i)))
                .append(" 0 R");
    }
    m_file.writeObject(m_resourcesObject,
                       "<</ProcSet[/PDF/Text/ImageC]/Font<<" + fonts + ">>/XObject<<" + m_images + ">>>>");

    m_file.begin(m_pagesObject);
    m_file.add("<</Type/Pages/Kids[");
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (i % 16 == 0)
            m_file.add("\n");
        m_file.add(QByteArray::number(m_pages[i]) + " 0 R ");
    }
    m_file.add("]/Count ");
    m_file.add(QByteArray::number(static_cast<qulonglong>(m_pages.size())));
    m_file.add(">>");
    m_file.end();

    const int catalog = m_file.reserve();
    m_file.writeObject(catalog, "<</Type/Catalog/Pages " + QByteArray::number(m_pagesObject) + " 0 R>>");
    const int info = m_file.reserve();
    m_file.writeObject(info, "<</Title " + TextString(m_title) + "/Creator " + TextString(m_creator) +
                                 "/Producer " + TextString(QStringLiteral("Quillon")) + "/CreationDate " +
                                 DateString(QDateTime::currentDateTime()) + ">>");
    return m_file.finish(catalog, info);
}

PdfFontFace *PdfDocument::face(const QRawFont &font)
{
    // Qt's boxes for characters no font has: no font program, and every character is the same
    // glyph, the space and a letter alike. (Not even its family name is safe to ask.)
    if (!font.isValid() ||
        (font.fontTable("head").isEmpty() &&
         font.glyphIndexesForString(QStringLiteral(" ")) == font.glyphIndexesForString(QStringLiteral("A"))))
        return nullptr;
    const QByteArray key = PdfFontFace::keyOf(font);
    if (PdfFontFace *found = m_faceByKey.value(key))
        return found;
    m_faces.push_back(std::make_unique<PdfFontFace>(font, m_file));
    // The map holds plain pointers; they stay good when m_faces grows, since the vector moves the
    // owners and not the faces.
    m_faceByKey.insert(key, m_faces.back().get());
    return m_faces.back().get();
}

QByteArray PdfDocument::addImage(const QImage &image)
{
    if (const auto found = m_imageNames.constFind(image.cacheKey()); found != m_imageNames.constEnd())
        return found.value();
    QImage opaque(image.size(), QImage::Format_RGB888);
    // Transparent parts are blended with white, as the RGB888 copy has no alpha.
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray pixels;
    pixels.reserve(opaque.width() * opaque.height() * 3);
    // Scan lines are padded to four bytes and PDF wants them tight: a row 5 pixels wide takes 16
    // bytes, of which 15 are copied.
    for (int y = 0; y < opaque.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(opaque.constScanLine(y)), opaque.width() * 3);
    const int object = m_file.reserve();
    m_file.writeStream(object,
                       "/Type/XObject/Subtype/Image/Width " + QByteArray::number(opaque.width()) +
                           "/Height " + QByteArray::number(opaque.height()) +
                           "/ColorSpace/DeviceRGB/BitsPerComponent 8",
                       pixels);
    const QByteArray name = "Im" + QByteArray::number(object);
    m_images.append('/').append(name).append(' ').append(QByteArray::number(object)).append(" 0 R");
    m_imageNames.insert(image.cacheKey(), name);
    return name;
}
