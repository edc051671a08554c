#pragma once

#include <cfloat>

// The network's arithmetic is defined on the x87 80-bit format.
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format (64-bit significand)");

constexpr int Image_side = 28;    // pixels per side of an MNIST image
constexpr int Y_max = 784;        // pixels per image, highest input index
constexpr int P_limit = 200;      // largest number of hidden neurons
constexpr int N_max = 9;          // highest output index
constexpr int N_train = 60000;    // training images
constexpr int N_test = 10000;     // test images
