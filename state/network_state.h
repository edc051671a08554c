#pragma once
// The one record of all data: data sets, layers, weights, fh parameters, run
// parameters, flags and clock values. Sized for P = 200; one instance lives for
// the whole process and is never reallocated.
#include <array>
#include <cstdint>
#include <memory>

#include "state/bounded_array.h"
#include "state/dimensions.h"

// Byte 0 holds 1 (the bias); bytes 1..784 the pixels, column by column.
using Image_record = std::array<std::uint8_t, Y_max + 1>;

struct T_pattern_pair {
    std::int32_t x;  // row of the upright digit, 1..28
    std::int32_t y;  // column, 1..28
};

// A date-time value: days, the fraction being the time of day.
using Date_time = double;

struct Network_state {
    // Data sets
    Bounded_array<Image_record, 1, N_train> Train_images;
    Bounded_array<std::array<double, N_max + 1>, 1, N_train> Train_targets;
    Bounded_array<std::uint8_t, 1, N_train> Train_labels;
    Bounded_array<Image_record, 1, N_test> Test_images;
    Bounded_array<std::uint8_t, 1, N_test> Test_labels;
    Bounded_array<T_pattern_pair, 1, Y_max> T_pattern;
    std::int32_t T_pattern_count;

    // Network
    Bounded_array<double, 0, Y_max> Y;
    Bounded_array<double, 0, P_limit> Hidden;
    Bounded_array<double, 0, P_limit> Hidden_max;
    Bounded_array<double, 0, P_limit> Hidden_min;
    Bounded_array<double, 0, P_limit> Hidden_mean;
    Bounded_array<double, 0, N_max> Output;
    Bounded_array<double, 0, N_max> Output_error;
    Bounded_array<Bounded_array<double, 1, P_limit>, 0, Y_max> W1;  // W1[i][j]: input i to hidden j
    Bounded_array<double, 0, Y_max> W1_column;
    double W1_value;
    Bounded_array<Bounded_array<double, 0, N_max>, 0, P_limit> W2;  // W2[j][k]: hidden j to output k
    Bounded_array<Bounded_array<double, 0, N_max>, 0, P_limit> W2_step;

    // Run parameters
    std::int32_t P;
    double r;
    double A;
    double B;
    double Learning_rate;

    // Flags and clock values
    bool Stop_requested;
    bool Mnist_pending;
    bool Files_ok;
    Date_time Refresh_interval;
    Date_time Start_time;
    Date_time Mark_time;
    Date_time Progress_mark;

    // Working values of single stages
    std::int32_t Current_sample;
    std::int32_t Predicted;
    std::int32_t Epoch;
    std::int32_t Correct_count;
    double Accuracy;
    double Mean_sum;
    std::int32_t Elapsed_ms;
    Bounded_array<Bounded_array<std::uint8_t, 1, Image_side>, 1, Image_side> Picture;
};

// Reserves the record once, zero-filled, as at process start.
std::unique_ptr<Network_state> Make_network_state();

// Zeroes the work vectors and both weight matrices before a run, whatever P is.
void Clear_network(Network_state& s);
