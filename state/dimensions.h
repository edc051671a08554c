#pragma once

#include <cfloat>

// The original network's arithmetic is the x87 80-bit format: where long double
// is that format, the x87 arithmetic (frame/arithmetic.h) is in the build.
// Elsewhere (ARM64, where it is IEEE quadruple) the build computes in double
// and float only, and refuses x87 when a run asks for it.
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
inline constexpr bool Long_double_is_x87 = true;
#else
inline constexpr bool Long_double_is_x87 = false;
#endif

constexpr int Image_side = 28;    // pixels per side of an MNIST image
constexpr int Y_max = 784;        // pixels per image, highest input index
constexpr int P_limit = 200;      // largest number of hidden neurons
constexpr int N_max = 9;          // highest output index
constexpr int N_train = 60000;    // training images
constexpr int N_test = 10000;     // test images
