#pragma once

#include "platform/printing/PdfFileWriter.h"

#include <QByteArray>
#include <QHash>
#include <QPageLayout>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <future>
#include <memory>
#include <vector>

class PdfFontFace;
class QImage;
class QIODevice;
class QRawFont;

// A PDF document made page by page: each page's content is compressed on a worker thread while
// the next pages are painted and goes to the file as soon as it is, so that a document of any
// length takes the memory of a few pages; the fonts, which only the whole document knows, come at
// the end. The content of a page is in device units of
// `resolution` dots per inch, y downwards, with the origin at the top left of the page's paint
// area (inside its margins).
class PdfDocument
{
public:
    PdfDocument(QIODevice &out, const QPageLayout &layout, int resolution);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    void setTitle(const QString &title) { m_title = title; }
    void setCreator(const QString &creator) { m_creator = creator; }

    [[nodiscard]] int resolution() const { return m_resolution; }
    // The paint area in device units.
    [[nodiscard]] QSizeF paintSize() const;

    // The current page's content, in device units. Starts empty on every page.
    [[nodiscard]] QByteArray &content() { return m_content; }
    // Ends the current page and starts the next.
    void newPage();
    // Ends the last page and writes the rest of the document. False when writing failed, now or
    // before (errorString() has the system's reason).
    [[nodiscard]] bool finish();
    [[nodiscard]] bool failed() const { return m_file.failed(); }
    [[nodiscard]] const QString &errorString() const { return m_file.errorString(); }

    // The face of a font that the pages use, made on first use; null for the boxes Qt draws for
    // characters no font has.
    [[nodiscard]] PdfFontFace *face(const QRawFont &font);
    // Writes an image (opaque, 8-bit RGB) and returns its resource name; an image drawn again
    // (the same QImage) is written once.
    [[nodiscard]] QByteArray addImage(const QImage &image);

private:
    struct PendingPage
    {
        int contents = 0;
        int page = 0;
        std::future<QByteArray> deflated;
    };

    void endPage();
    // Writes the pages whose content is compressed, in order; with `wait`, every one of them.
    void writePending(bool wait);

    PdfFileWriter m_file;
    QPageLayout m_layout;
    int m_resolution;
    QString m_title;
    QString m_creator;
    int m_pagesObject = 0;
    int m_resourcesObject = 0;
    std::vector<int> m_pages;
    QByteArray m_content;
    QByteArray m_pagePrefix;
    QByteArray m_pageRest;             // a page object's entries after /Contents
    std::deque<PendingPage> m_pending; // compressed on m_pool while the next pages are painted
    QThreadPool m_pool;
    QHash<QByteArray, PdfFontFace *> m_faceByKey;
    std::vector<std::unique_ptr<PdfFontFace>> m_faces;
    QByteArray m_images;                    // resource entries "/Im5 5 0 R"
    QHash<qint64, QByteArray> m_imageNames; // by QImage::cacheKey()
    bool m_finished = false;
};
