#pragma once
// The paint box: a plain area whose paint event runs a handler. The handler
// copies a bitmap onto it with Draw; the box keeps that image and paints it at
// its place whenever it is repainted.
#include <functional>

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "frame/bitmap.h"

class Paint_box : public QWidget {
    Q_OBJECT

public:
    explicit Paint_box(QWidget* parent);

    // The paint event's handler. Errors it raises are reported after the paint.
    std::function<void()> On_paint;

    // Keeps the bitmap's picture with its top-left corner at (x, y). Outside a
    // paint event the box is repainted; within one the picture is painted as
    // soon as the handler returns.
    void Draw(const Bitmap& bitmap, int x, int y);

    const QImage& Image() const { return image_; }
    QPoint Image_place() const { return place_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QPoint place_;
    bool painting_ = false;
};

// The bitmap's pixels as an image of the same size.
QImage To_image(const Bitmap& bitmap);
