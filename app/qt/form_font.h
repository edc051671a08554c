#pragma once
// The form's fonts. The form was laid out for a narrow sans serif of 11 pixels;
// Liberation Sans (Debian's fonts-liberation2) has the widths of the faces it
// stands in for, so that every caption fits its place at the form's sizes. Asked
// for alone, with no fall-back: the window tests check that it is the face the
// system really gives.
#include <QFont>

#include "frame/controls.h"

inline constexpr const char* Form_font_family = "Liberation Sans";

// The form's font at the size and weight of the style: 11, 13, bold 19 or 21 pixels.
QFont Form_font(Font_style style = Font_style::Window);
