#pragma once
// The results of one run, gathered while it runs (Result_gatherer) and reported
// as text or JSON (report.h). Free of the headless window, so that any part of
// the application that runs the stages can gather and report a run.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/arithmetic.h"
#include "frame/controls.h"
#include "frame/failure_place.h"
#include "state/dimensions.h"

namespace record {

enum class Outcome {
    Complete,
    Corrected,    // complete, but P_number was replaced by 25
    Not_started,  // start-up found a MNIST file missing, or the data folder could not be entered
    Ended,        // Start ended early: "No File" or an unusable T-pattern
    Failed,       // an error ended the run
};

// Rows: the true digit; columns: the digit predicted.
using Confusion_matrix = std::array<std::array<std::int32_t, N_max + 1>, N_max + 1>;

struct Algorithm_result {
    std::string Name;  // "Algorithm-3"
    int Number = 3;    // 3, 2 or 1
    std::int32_t Correct = 0;
    // The window's texts after the first run of the test.
    std::string Accuracy_text;   // "97.53"
    std::string Total_text;      // "All_t[ms]=1234"
    std::string Per_image_text;  // "talg3[ms]=0.1234"
    // One entry per run of the test, the window's first: the length of its timed
    // interval, and the fingerprint of the outputs of its 10000 images.
    std::vector<double> Timed_ms;
    std::vector<std::uint64_t> Outputs;
    Confusion_matrix Confusion{};  // of the first run
};

struct Fingerprints {
    std::uint64_t W1 = 0, Fh = 0, W2_start = 0, W2 = 0, Outputs = 0;
};

// A stage's time from its status label turning aqua to black, without its pause.
struct Stage_time {
    Control Label;
    double Ms = 0;
};

// After one complete epoch.
struct Curve_point {
    std::int32_t Epoch = 0;
    double Training_mse = 0;   // over the outputs that training computed in the epoch
    std::int32_t Test_correct = 0;  // the test images Algorithm-3 classifies correctly now
};

struct File_hash {
    std::string Path;                  // relative to the data folder
    std::optional<std::string> Sha256;  // 64 lowercase hexadecimal digits; unset: unreadable
};

// The file a run's network came from instead of training.
struct Loaded_network {
    std::string Path;                   // as given on the command line
    std::optional<std::string> Sha256;  // unset: unreadable after loading
    // Whether the file's training_files SHA-256 are those of the training files
    // here; unset until the run has read them.
    std::optional<bool> Training_files_match;
};

struct Provenance {
    std::string Version, Compiler, Build_type, Flags;
    std::string Cpu_model;
    std::optional<double> Cpu_mhz;
    std::string Host;
    std::string Start_time;  // ISO 8601 with the zone: 2026-12-22T10:31:07+01:00
    std::optional<std::array<double, 3>> Load_average;  // 1, 5 and 15 minutes
    std::string X87_math_library;  // whose sinl and expl x87 runs take; empty: no x87 in the build
    std::vector<File_hash> Files;  // the four MNIST files, then the T-pattern
    std::vector<std::string> Command_line;
    std::optional<Loaded_network> Loaded;  // set when the network was loaded, not trained
};

struct Run_result {
    Outcome Result = Outcome::Not_started;
    std::vector<std::string> Messages;  // the message boxes, in order
    std::string Error;                  // the error box's text when an error ended the run
    // A run that failed: the stage running then (unset: none was), and where in
    // it the fault lay, as far as the stage could tell. A run that ended: the
    // stage that ended it.
    std::optional<Control> Stopped_stage;
    Failure_place Place;
    std::vector<std::string> Files_not_written;  // why each file asked for (network, predictions) was not written

    // The window at the end of a complete run; of a run that did not complete,
    // what it had read: P, the T-pattern's name, r, A and B, and the seed once drawn.
    std::string Network;         // Label_name
    std::string Parameter_line;  // Label8
    std::string T_pattern;       // Edit3
    std::int32_t P = 0;
    bool P_replaced = false;     // the P typed was not taken: the run used 25
    std::int32_t Epochs_run = 0;
    std::optional<std::int32_t> Epochs_asked;  // a run that did not complete: Epoch_number, when a whole number
    std::uint32_t Seed = 0;
    bool Seed_from_clock = false;
    double r = 0, A = 0, B = 0;  // NaN in a run that did not complete: the edit could not be read
    ::Arithmetic Arithmetic = ::Arithmetic::X87;  // what W1, fh, training and the tests computed in
    // The vector unit double and float ran on ("avx512", "avx2", "sse2", "neon");
    // empty: the scalar path, as x87 always is. Every figure was measured on it.
    std::string Vector_unit;
    std::vector<Algorithm_result> Algorithms;  // in the order run
    std::string Time_min_text, Time_s_text;    // Label47, Label48
    long long Total_min = 0, Total_s = 0;
    double Total_ms = 0;  // Start to its end, its true length
    Fingerprints Prints;

    int Repeats = 1;
    std::vector<Stage_time> Stages;   // every stage in the order run, repeats included
    std::optional<std::vector<Curve_point>> Curve;  // set when the curve was asked for
    Provenance Origin;
};

// Whether every run of the test gave the same outputs.
bool Repeats_agree(const Algorithm_result& a);
// Whether every test gave the outputs of the first.
bool Algorithms_agree(const Run_result& r);
// Whether the run drew its seed: the W1 stage, which draws it first, began.
bool Seed_drawn(const Run_result& r);

}  // namespace record
