#pragma once
// The files a run writes when asked: the trained network (--save-network), as
// soon as training has ended, and the predictions of every test image
// (--predictions), once the tests are done. Both are written whole or not at all.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/program.h"

namespace record {

class Run_files : public Run_observer {
public:
    // `t_pattern_name` gives the name the run read its T-pattern by; `note`
    // takes a line for the user.
    // `with_outputs` adds every test's ten outputs to the predictions.
    Run_files(std::optional<std::string> network_path, std::optional<std::string> predictions_path,
              bool with_outputs, const Program& program, std::function<std::string()> t_pattern_name,
              std::function<void(const std::string&)> note);

    // Whether the files to write can be written (the path no folder, its folder
    // there and open to new files); otherwise the message.
    std::optional<std::string> Problem() const;

    // A file that cannot be written is noted and kept in Failures(): the run goes
    // on, so that its results are not lost with the file.
    void Training_ended() override;
    void Test_image_done(Control stage_label, int image) override;
    void Write_predictions();
    const std::vector<std::string>& Failures() const { return failures_; }

private:
    std::optional<std::string> network_path_, predictions_path_;
    bool with_outputs_;
    const Program& program_;
    std::function<std::string()> t_pattern_name_;
    std::function<void(const std::string&)> note_;
    std::vector<Control> tests_;               // in the order they ran
    std::vector<std::string> names_;           // "Algorithm-3", ...
    std::vector<std::vector<int>> predicted_;  // per test, image n at n - 1
    std::vector<int> labels_;                  // image n at n - 1
    std::vector<std::vector<double>> outputs_; // per test, output k of image n at 10 (n - 1) + k
    std::vector<std::string> failures_;        // the messages of the files not written
};

// The CSV text: "image,label,Algorithm-3,..." and one row per image; with
// `outputs` (one per test, ten per image), then "Algorithm-3 output 0", ...,
// "Algorithm-3 output 9" and so on for every test, each value exact as %a.
std::string Predictions_csv(const std::vector<std::string>& test_names, const std::vector<int>& labels,
                            const std::vector<std::vector<int>>& predicted,
                            const std::vector<std::vector<double>>& outputs = {});

}  // namespace record
