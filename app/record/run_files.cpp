/*
 * Collects what a run produces for its two optional files and writes them. Problem() can be asked
 * beforehand whether the targets look writable. During the run the observer calls do the work: the
 * end of training saves the network at once, and each finished test image copies its prediction,
 * label and perhaps outputs out of the shared program state into per-test tables.
 * Write_predictions() then turns those tables into CSV, so it belongs after the last test. A
 * Quorbel_error while writing becomes a note and an entry in the failure list instead of stopping
 * the run.
 */
#include "app/record/run_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/record/network_file.h"
#include "frame/atomic_file.h"
#include "frame/quorbel_error.h"

namespace record {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t Outputs_per_image = N_max + 1;

std::string Test_name(Control stage_label) {
    switch (stage_label) {
        case Control::Label_Alg_3: return "Algorithm-3";
        case Control::Label_Alg_2: return "Algorithm-2";
        case Control::Label_Alg_1: return "Algorithm-1";
        case Control::Label_Alg_4: return "Algorithm-4";
        default: return "test";
    }
}

std::optional<std::string> Folder_problem(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    const fs::path folder = fs::path(*path).parent_path();
    std::error_code error;
    // Refused before the run rather than after it: a folder cannot take a file's place.
    const fs::file_status status = fs::status(*path, error);
    // A target that does not exist yet is neither a folder nor a device, so it falls through to
    // the checks of its folder.
    if (fs::is_directory(status)) return "quorbel-run: cannot write \"" + *path + "\": it is a folder";
    if (fs::is_character_file(status) || fs::is_fifo(status)) return std::nullopt;  // written in place
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, error))
        return "quorbel-run: cannot write \"" + *path + "\": the folder \"" + folder.string() + "\" does not exist";
    // The file is written beside its target (a link's, when it is one) and renamed
    // over it, so that folder must take new files.
    fs::path where = fs::weakly_canonical(fs::absolute(*path, error), error).parent_path();
    if (error) where = folder.empty() ? fs::path(".") : folder;
#ifdef _WIN32
    const int wanted = W_OK;  // Windows knows no right to enter a folder
#else
    // On POSIX, making or renaming an entry in a folder needs the right to enter it as well as to
    // write to it.
    const int wanted = W_OK | X_OK;
#endif
    if (::access(where.string().c_str(), wanted) != 0) {
        // Copied at once, because building the message below may itself change errno.
        const int reason = errno;
        return "quorbel-run: cannot write \"" + *path + "\": the folder \"" + where.string() + "\" cannot be written (" +
               std::strerror(reason) + ")";
    }
    return std::nullopt;
}

}  // namespace

// The program is held by reference and read at each call, so it must outlive this object.
Run_files::Run_files(std::optional<std::string> network_path, std::optional<std::string> predictions_path,
                     bool with_outputs, const Program& program, std::function<std::string()> t_pattern_name,
                     std::function<void(const std::string&)> note)
    : network_path_(std::move(network_path)),
      predictions_path_(std::move(predictions_path)),
      with_outputs_(with_outputs),
      program_(program),
      t_pattern_name_(std::move(t_pattern_name)),
      note_(std::move(note)) {}

// Reports one problem at a time, the network's before the predictions'.
std::optional<std::string> Run_files::Problem() const {
    if (auto problem = Folder_problem(network_path_)) return problem;
    return Folder_problem(predictions_path_);
}

// Start_buttonClick calls this between training and the tests, so the network is already on disk
// if a test then fails.
void Run_files::Training_ended() {
    if (!network_path_) return;
    try {
        Write_network_file(*network_path_, Network_of(program_.s, t_pattern_name_(), program_.Seed_used, program_.options.Arithmetic));
        note_("network saved to " + *network_path_);
    } catch (const Quorbel_error& error) {
        failures_.push_back(error.what());
        note_(error.what());
    }
}

// Must be called while the program state still holds this image's prediction and outputs, since
// they are copied from there. A test seen before is found by its label, so running it again
// overwrites its column instead of adding one.
void Run_files::Test_image_done(Control stage_label, int image) {
    if (!predictions_path_) return;
    std::size_t test = 0;
    while (test < tests_.size() && tests_[test] != stage_label) ++test;
    if (test == tests_.size()) {
        tests_.push_back(stage_label);
        names_.push_back(Test_name(stage_label));
        // -1 marks an image not reported yet.
        predicted_.emplace_back(N_test, -1);
        if (with_outputs_) outputs_.emplace_back(static_cast<std::size_t>(N_test) * Outputs_per_image);
        labels_.resize(N_test, -1);
    }
    // Images count from 1, the tables from 0: output 4 of image 3 lands at 2 * 10 + 4 = 24.
    const auto n = static_cast<std::size_t>(image - 1);
    predicted_[test][n] = program_.s.Predicted;
    labels_[n] = program_.s.Test_labels[image];
    if (with_outputs_)
        for (std::size_t k = 0; k < Outputs_per_image; ++k)
            outputs_[test][n * Outputs_per_image + k] = program_.s.Output[static_cast<int>(k)];
}

void Run_files::Write_predictions() {
    if (!predictions_path_) return;
    try {
        Write_file_atomically(*predictions_path_, Predictions_csv(names_, labels_, predicted_, outputs_));
        note_("predictions written to " + *predictions_path_);
    } catch (const Quorbel_error& error) {
        // The prefix tells this failure from the network's, which is kept in the same list.
        const std::string message = std::string("The predictions were not written. ") + error.what();
        failures_.push_back(message);
        note_(message);
    }
}

// The number of labels sets the number of rows, so each test's table must cover at least as many
// images, and names, predictions and outputs must list the tests in the same order.
std::string Predictions_csv(const std::vector<std::string>& test_names, const std::vector<int>& labels,
                            const std::vector<std::vector<int>>& predicted,
                            const std::vector<std::vector<double>>& outputs) {
    std::string text = "image,label";
    for (const std::string& name : test_names) text += "," + name;
    for (std::size_t test = 0; test < outputs.size(); ++test)
        for (std::size_t k = 0; k < Outputs_per_image; ++k) text += "," + test_names[test] + " output " + std::to_string(k);
    text += "\n";
    char exact[40];
    for (std::size_t n = 0; n < labels.size(); ++n) {
        text += std::to_string(n + 1) + "," + std::to_string(labels[n]);
        for (const std::vector<int>& test : predicted) text += "," + std::to_string(test[n]);
        for (const std::vector<double>& test : outputs)
            for (std::size_t k = 0; k < Outputs_per_image; ++k) {
                // %a writes the double in hexadecimal, so no digit is lost to decimal rounding;
                // 0.5 may read 0x1p-1.
                std::snprintf(exact, sizeof exact, "%a", test[n * Outputs_per_image + k]);
                text += ",";
                text += exact;
            }
        text += "\n";
    }
    return text;
}

}  // namespace record
