/*
 * Keeps the pixels row by row in one array and draws rectangles through a clipping Put.
 */
#include "frame/bitmap.h"

void Bitmap::Set_size(int height, int width) {
    height_ = height;
    width_ = width;
    pixels_.assign(static_cast<std::size_t>(width) * height, White);
}

void Bitmap::Put(int x, int y, Rgb c) {
    // Drops points outside, so a rectangle may overhang the bitmap; its outline there is simply
    // lost.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void Bitmap::Rectangle(int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
            Put(x, y, edge ? pen_ : brush_);
        }
    }
}
