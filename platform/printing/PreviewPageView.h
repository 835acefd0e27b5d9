#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPicture>
#include <QWidget>

// One printed page on the screen: white paper of the page's size with a shadow, the page's
// picture inside its margins, at a zoom. The picture is in device units at the given resolution.
class PreviewPageView : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPageView(QWidget *parent = nullptr);

    // The page to show; a null picture shows blank paper.
    void setPage(const QPicture &picture, const QPageLayout &layout, int resolution);
    // Screen pixels per printed point (1 is the paper's size at 72 dpi).
    void setZoom(double zoom);
    [[nodiscard]] double zoom() const { return m_zoom; }
    // The paper's size in points.
    [[nodiscard]] QSizeF paperPoints() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPicture m_picture;
    QImage m_image; // the page at the zoom, played from the picture
    QPageLayout m_layout;
    int m_resolution = 72;
    double m_zoom = 1;
};
