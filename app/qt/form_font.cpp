/*
 * Builds the form's font for a style, starting from 11 pixels and normal weight, which each case
 * changes only where it differs.
 */
#include "app/qt/form_font.h"

QFont Form_font(Font_style style) {
    QFont font(Form_font_family);
    // Pixels rather than points, so the size does not follow the screen's DPI.
    font.setPixelSize(11);
    font.setBold(false);
    switch (style) {
        case Font_style::Window: break;
        case Font_style::Status: font.setPixelSize(13); break;
        case Font_style::Bold_19:
            font.setPixelSize(19);
            font.setBold(true);
            break;
        case Font_style::Large_21: font.setPixelSize(21); break;
    }
    return font;
}
