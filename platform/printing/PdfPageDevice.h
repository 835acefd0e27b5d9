#pragma once

#include <QPageLayout>
#include <QPaintDevice>
#include <QSize>

#include <memory>

class PdfDocument;
class PdfPaintEngine;
class QIODevice;

// A PDF document to paint on with a QPainter, page after page, written to a device as it is made
// (see PdfDocument). Units are dots of 1200 per inch, like Qt's own PDF writer's.
class PdfPageDevice final : public QPaintDevice
{
public:
    PdfPageDevice(QIODevice &out, const QPageLayout &layout);
    ~PdfPageDevice() override;

    void setTitle(const QString &title);
    void setCreator(const QString &creator);
    // Ends the page and begins the next; only while a painter is active on the device.
    void newPage();
    // Writes the end of the document, after the painter has ended. False when writing failed,
    // now or before; errorString() then has the system's reason.
    [[nodiscard]] bool finish();
    [[nodiscard]] QString errorString() const;
    // Whether a write has failed already (the pages after it are not written).
    [[nodiscard]] bool failed() const;

    [[nodiscard]] QPaintEngine *paintEngine() const override;

    static constexpr int kResolution = 1200;

protected:
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<PdfDocument> m_document;
    std::unique_ptr<PdfPaintEngine> m_engine;
    QSize m_size;        // of the paint area, in device units
    QSize m_millimetres; // the same
};
