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
    Run_files(std::optional<std::string> network_path, std::optional<std::string> predictions_path,
              const Program& program, std::function<std::string()> t_pattern_name,
              std::function<void(const std::string&)> note);

    // Whether the folders of the files to write exist; otherwise the message.
    std::optional<std::string> Problem() const;

    void Training_ended() override;  // throws Quorbel_error when the network cannot be written
    void Test_image_done(Control stage_label, int image) override;
    // Throws Quorbel_error when the file cannot be written.
    void Write_predictions() const;

private:
    std::optional<std::string> network_path_, predictions_path_;
    const Program& program_;
    std::function<std::string()> t_pattern_name_;
    std::function<void(const std::string&)> note_;
    std::vector<Control> tests_;               // in the order they ran
    std::vector<std::string> names_;           // "Algorithm-3", ...
    std::vector<std::vector<int>> predicted_;  // per test, image n at n - 1
    std::vector<int> labels_;                  // image n at n - 1
};

// The CSV text: "image,label,Algorithm-3,..." and one row per image.
std::string Predictions_csv(const std::vector<std::string>& test_names, const std::vector<int>& labels,
                            const std::vector<std::vector<int>>& predicted);

}  // namespace record
