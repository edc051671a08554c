#pragma once
// The two operations every W1 element is made of, shared by the filler and by
// both tests that regenerate weights, so that a regenerated element equals the
// stored one bit for bit. All intermediates are x87 extended; only the stored
// result is rounded to double.
#include <cmath>

#include "net/work_count.h"

// pi rounded to the 64-bit significand of the extended format.
inline constexpr long double Pi_extended = 3.141592653589793238462643383279502884L;

// The sine and the exponential of the model: the C library's extended routines.
inline long double Extended_sin(long double x) {
    Count_work(&Work_counts::Sines);
    return sinl(x);
}
inline long double Extended_exp(long double x) {
    Count_work(&Work_counts::Exponentials);
    return expl(x);
}

// Column 1 of W1: A * sin(((i / 784) * pi) / B), in two halves: the angle, and
// the seed from the angle. A caller forming many seeds may keep the angles in
// memory in between: a sine whose argument has only just been stored waits for
// that store.
inline long double W1_seed_angle(int i, double B) {
    long double angle = static_cast<long double>(i) / 784;
    angle = angle * Pi_extended;
    return angle / B;
}
inline double W1_seed_from_angle(long double angle, double A) { return static_cast<double>(A * Extended_sin(angle)); }

inline double W1_seed(int i, double A, double B) { return W1_seed_from_angle(W1_seed_angle(i, B), A); }

// One step of the recurrence from the stored double w: 1 - (r * w) * w.
inline double Logistic_step(double w, double r) {
    Count_work(&Work_counts::Logistic_steps);
    long double t = static_cast<long double>(r) * w;
    t = t * w;
    return static_cast<double>(1.0L - t);
}
