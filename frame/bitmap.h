#pragma once
// An off-screen RGB bitmap with a brush, a pen and rectangles, drawn as the form's
// canvas draws them: outlined with the pen, filled with the brush, right and
// bottom edges exclusive. The window only copies it to the screen.
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb Aqua{0, 255, 255};
constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};

class Bitmap {
public:
    Bitmap() = default;
    // A new bitmap is white. Height first, then width, as the form sets them.
    void Set_size(int height, int width);
    int Width() const { return width_; }
    int Height() const { return height_; }

    void Set_brush(Rgb c) { brush_ = c; }
    void Set_pen(Rgb c) { pen_ = c; }
    // Outline [left, right) x [top, bottom) with the pen and fill its inside with the brush.
    void Rectangle(int left, int top, int right, int bottom);

    Rgb Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::vector<Rgb>& Pixels() const { return pixels_; }

private:
    void Put(int x, int y, Rgb c);
    int width_ = 0;
    int height_ = 0;
    Rgb brush_ = White;
    Rgb pen_ = Black;
    std::vector<Rgb> pixels_;
};
