#pragma once
// A trained network as a file: everything a run needs to test it again without
// training, and what the C export is made from.
//
// The file is one JSON object, version 2 (docs/operations_manual.md lists its
// members); version 1, written before networks had an arithmetic, reads as x87.
// Every real number is a JSON number written in the shortest decimal
// form that reads back as the same double, so a saved network reloads bit for
// bit. W1 is not stored: it is regenerated from r, A and B, and the file's
// fingerprint of it tells whether the regeneration gave the W1 that was trained.
// Version 1, whose fingerprints do not cover the T-pattern's pairs, is still read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/arithmetic.h"
#include "state/network_state.h"

struct Network_file {
    std::int32_t P = 0;
    ::Arithmetic Arithmetic = ::Arithmetic::X87;  // what it was trained in; double and float store only their values
    double r = 0, A = 0, B = 0;
    std::string T_pattern_name;
    std::array<T_pattern_pair, Y_max> T_pattern{};              // entry i at index i - 1
    std::vector<double> Hidden_max, Hidden_min, Hidden_mean;      // neuron j at index j - 1
    std::vector<std::array<double, N_max + 1>> W2;                // rows 0..P, row 0 the bias
    double Learning_rate = 0;
    std::int32_t Epochs_run = 0;
    std::uint32_t Seed = 0;
    std::string Train_images_sha256, Train_labels_sha256;        // of the files trained on
    std::uint64_t W1_print = 0, Fh_print = 0, W2_print = 0;       // app/record/fingerprint.h
    std::optional<std::uint64_t> T_pattern_print;                 // none in a version-1 file
};

inline constexpr int Network_file_version = 2;

// For a file of version 1: the note that its pairs could not be checked. Empty
// for a file whose fingerprints cover them.
std::string Unchecked_pairs_note(const Network_file& network, const std::string& source);

// The network a run has just trained in `s` in `arithmetic`, with the T-pattern
// name it read and the seed of its W2 start values. Reads the two MNIST training files in the
// working directory for their SHA-256; throws Quorbel_error when they cannot be read.
Network_file Network_of(const Network_state& s, const std::string& t_pattern_name, std::uint32_t seed,
                        Arithmetic arithmetic);

// The file's text, and its reading. Network_from_text checks the format, the
// version and every member's presence, type, count and range, and throws
// Quorbel_error with a message that begins with `source`.
std::string Network_text(const Network_file& network);
Network_file Network_from_text(const std::string& text, const std::string& source);

// "The network file \"PATH\"": how messages about the file begin.
std::string Network_source(const std::string& path);

// Writes atomically: the old file or the whole new one, never a part. Throws
// Quorbel_error naming the file.
void Write_network_file(const std::string& path, const Network_file& network);

// Reads the file and checks its text (above). Throws Quorbel_error naming the file.
Network_file Read_network_file(const std::string& path);

// Puts the network into `s` for testing: P, r, A, B, the T-pattern, W1
// regenerated from r, A and B in the network's arithmetic, the fh parameters, W2 and the epochs run, and
// checks the fingerprints (the pairs' too, when the file has it) against what `s` then holds. Throws
// Quorbel_error (beginning with `source`) at the first that does not match; `s`
// is then fit for nothing until the next install or run.
void Install_network(const Network_file& network, Network_state& s, const std::string& source);

// Read_network_file and Install_network: every check there is.
Network_file Load_network(const std::string& path, Network_state& s);
