#pragma once
// The digit viewer: any training or test digit, enlarged, on the paint box.
#include "frame/program.h"

// Draws Picture into Picture_bitmap as 28 x 28 cells of 10 x 10 pixels (a green
// frame round the colour of the pixel's intensity level), then copies the bitmap
// onto the paint box.
void Draw_picture(Program& p);
