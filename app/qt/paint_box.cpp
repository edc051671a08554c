/*
 * Converts bitmaps to Qt images and paints the latest one kept. The paint event runs On_paint
 * first and opens the painter afterwards, so a Draw made by the handler shows in the same event.
 */
#include "app/qt/paint_box.h"

#include <exception>

#include <QPainter>

#include "app/qt/failure_report.h"

QImage To_image(const Bitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Format_RGB32 holds one 32-bit QRgb per pixel, so the row can be written as an array.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            const Rgb c = bitmap.Pixel(x, y);
            line[x] = qRgb(c.red, c.green, c.blue);
        }
    }
    return image;
}

Paint_box::Paint_box(QWidget* parent) : QWidget(parent) {}

void Paint_box::Draw(const Bitmap& bitmap, int x, int y) {
    image_ = To_image(bitmap);
    place_ = QPoint(x, y);
    // Asking for a repaint from within the paint event would repaint for ever.
    if (!painting_) update();
}

void Paint_box::paintEvent(QPaintEvent*) {
    if (On_paint) {
        painting_ = true;
        try {
            On_paint();
        } catch (...) {
            Report_later(std::current_exception());
        }
        // Reached after an error too, since the catch takes everything; left set, the flag would
        // stop Draw from ever asking for a repaint.
        painting_ = false;
    }
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(place_, image_);
}
