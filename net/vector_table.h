#pragma once
// The vector kernels of one instruction set for one arithmetic T (double or
// float), as plain function pointers: each instruction set's kernels are
// compiled in a file of their own with that set's flags (net/vector_*.cpp), and
// the program picks one table at run time (net/vector_path.h).
//
// Every kernel computes each value with the operations of the scalar code in
// net/portable_pass.h and net/network_math.inc, in their order; the lanes hold
// independent values only (neurons, rows of W1), so each lane has the bits the
// scalar code gives.
#include <cstdint>

#include "state/dimensions.h"

// Rows of a padded column of W1: 785 rounded up beyond the last whole vector
// of rows on every instruction set (net/vector_kernels.h checks it).
inline constexpr int Vector_column_rows = 832;

// Images whose sums Stored_sums_images forms together, as the lanes of its
// vectors: 32 fills whole vectors at every width and divides the 60000
// training images.
inline constexpr int Stored_images = 32;

// A run of training steps on cached hidden values (Vector_kernels::Train_steps):
// images 0 .. count - 1 in turn, each step's sums taking W2 as the step before
// left it. W2 itself is only read; the run's results go to buffers of the
// caller, who keeps them when the run raised no fault.
template <class T>
struct Training_run {
    const double* hidden;   // image 0's hidden[0..P], each next image's P + 1 doubles on
    const double* targets;  // image 0's ten targets, each next image's ten on
    int count;              // images, 1 or more
    int P;
    T rate;                 // the learning rate in T
    const double* w2;       // W2 before the run, rows of ten doubles
    double* w2_after;       // W2 after the run's last step
    double* w2_step;        // the last step's W2 steps
    double* outputs;        // the last image's outputs, or every image's in turn when every_output
    double* errors;         // the last image's error terms
    bool every_output;
};

// What a test by the stored matrix reads for each image, in T: made once per
// test (vector_path::Stored_test), W1 laid out by the level's Stored_test_pack.
template <class T>
struct Stored_test_data {
    // Neurons 1..P rounded up to whole vectors of every width.
    static constexpr int Columns = (P_limit + 15) / 16 * 16;
    int P;
    std::int16_t rows[Y_max + 1];  // input i is the image's pixel rows[i]: the T-pattern's order
    bool in_stored_order;          // rows[i] = i for every i (the T-pattern of the research's data)
    alignas(64) T w1[(Y_max + 1) * Columns];
    // fh's maximum, minimum and mean of neuron j at [j - 1]; beyond P 1, 0 and 0.
    alignas(64) T fh_max[Columns];
    alignas(64) T fh_min[Columns];
    alignas(64) T fh_mean[Columns];
    T w2[(P_limit + 1) * (N_max + 1)];  // W2's rows 0..P of ten
};

template <class T>
struct Vector_kernels {
    const char* Isa;  // "sse2", "avx2", "avx512", "neon"
    int Lanes;        // values of T per vector
    // y[0] = 1, y[i] = (T)record[i] / (T)255 for i = 1..784.
    void (*Input)(const std::uint8_t* record, T* y);
    // sums[j] for j = 1..P: the sum over i = 0..784 of y[i] * (T)w1[i][j], from
    // W1's doubles, whose rows lie P_limit apart (w1 points at W1[0][1]).
    void (*Stored_sums)(const T* y, const double* w1, int P, T* sums);
    // W1's columns 1..P as T, in the blocks of rows and tiles of neurons
    // Stored_sums_images takes them in, in one run. 785 * P values.
    void (*Stored_pack)(const double* w1, int P, T* packed);
    // The bytes of Stored_images images (records[m]) pixel by pixel:
    // turned[i * Stored_images + m] = records[m][i] for i = 1..784 (row 0,
    // which no input takes, may be written too).
    void (*Stored_bytes)(const std::uint8_t* const* records, std::uint8_t* turned);
    // Their inputs, as Input forms them, input i being pixel rows[i] (the
    // T-pattern's order, or i) and input 0 being 1: y[i * Stored_images + m].
    void (*Stored_inputs)(const std::uint8_t* turned, const std::int16_t* rows, T* y);
    // The sums of Stored_images images at once from their turned bytes and the
    // packed W1, the images as lanes: sums[(j - 1) * Stored_images + m] for j =
    // 1..P over those inputs, formed a block of rows at a time as the sums take them.
    // The records ahead[m] (unless ahead is nullptr) are asked for from memory meanwhile.
    void (*Stored_sums_images)(const std::uint8_t* turned, const std::int16_t* rows, const T* packed, int P, T* sums,
                               const std::uint8_t* const* ahead);
    // portable::Fh of those sums with max[j], min[j] and mean[j], j = 1..P:
    // image m's hidden values 0..P (value 0 is 1) at hidden[m * (P + 1)].
    void (*Fh_images)(const T* sums, const T* max, const T* min, const T* mean, int P, double* hidden);
    // The same from W1 regenerated as portable::Column and portable::Value do
    // it, in their groups: one column kept, or every weight from its seed.
    void (*Column_sums)(const T* y, int P, T r, T A, T B, T* sums);
    void (*Value_sums)(const T* y, int P, T r, T A, T B, T* sums);
    // The same row by row as portable::Row does it: each row's weights from
    // its seed, one step after another.
    void (*Row_sums)(const T* y, int P, T r, T A, T B, T* sums);
    // outputs[k] for k = 0..9: the sigmoid of the sum over j = 0..P of
    // (T)hidden[j] * (T)w2[j][k], W2's rows of ten doubles one after the other.
    void (*Outputs)(const double* hidden, const double* w2, int P, T* outputs);
    // Every W2 step and weight of a training step: w2_step[j][k] = scaled_error[k]
    // * (T)hidden[j], w2[j][k] = (T)w2[j][k] + w2_step[j][k].
    void (*Update_W2)(const double* hidden, const T* scaled_error, double* w2, double* w2_step, int P);
    // Output_layer and Update_W2 of portable_pass.h for the images of a run.
    void (*Train_steps)(const Training_run<T>& run);
    // Column j of W1 in place for rows 0..784 of `column` (Vector_column_rows
    // long): the seeds when `seeds`, else one step of every row.
    void (*W1_column)(T* column, bool seeds, T r, T A, T B);
    // The sine and the exponential of network_math.inc on n values, for the tests.
    void (*Sin)(const T* x, int n, T* out);
    void (*Exp)(const T* x, int n, T* out);
    // Columns 1..P of W1 as doubles (w1 points at W1[0][1], rows P_limit
    // apart), row by row: column 1 is seeds[i], each next one a step of the
    // one before (seeds[0..784]). Columns beyond P are neither formed nor
    // touched. With seeds nullptr the rows' seeds are formed from A and B (in
    // double without the sine's checks of NaNs and large angles): only for
    // parameters that raise no fault (W1_faults_ruled_out).
    void (*W1_rows)(const T* seeds, T r, T A, T B, int P, double* w1);
    // W1's columns 1..P as T (w1 points at W1[0][1], rows P_limit apart, each
    // a value of T) into Stored_test_data::w1, as Stored_test_image reads them.
    void (*Stored_test_pack)(const double* w1, int P, T* packed);
    // One test image by the stored matrix, record[1..784] in stored order, as
    // portable::Forward_pass forms it: its inputs in the T-pattern's order into
    // Y[0..784], its hidden values into hidden[0..P], its outputs into outputs[0..9].
    void (*Stored_test_image)(const Stored_test_data<T>& test, const std::uint8_t* record, double* Y, double* hidden,
                              double* outputs);
};
