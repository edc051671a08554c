// The "Runs" page: a row for every window run, holding what quorbel-run reports
// for the same parameters and seed, and the results saved as JSON and CSV.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/record/fingerprint.h"
#include "app/record/network_file.h"
#include "app/qt/runs_page.h"
#include "app/qt/tform1.h"
#include "app/runner/experiment.h"
#include "app/record/report.h"
#include "app/record/results_file.h"
#include "box_watcher.h"
#include "test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// A short run on the real MNIST: small P, one epoch, Algorithm-3 alone, no pauses.
const char* const P_text = "3";
const char* const Epochs_text = "1";
const std::uint32_t Seed = 7;

struct Runs_test : ::testing::Test {
    std::optional<test_support::Working_directory> here;
    TForm1 form;
    Box_watcher boxes{&form};

    void SetUp() override {
        if (std::string(QUORBEL_MNIST_DIR).empty()) GTEST_SKIP() << "the real MNIST files were not found";
        here.emplace(test_support::Real_mnist_folder());
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Program& p = form.Program_of_form();
        p.options.Pauses = false;
        p.options.Run_algorithm_2 = false;
        p.options.Run_algorithm_1 = false;
        form.Set_text(Control::P_number, P_text);
        form.Set_text(Control::Epoch_number, Epochs_text);
        form.Set_text(Control::Seed_edit, std::to_string(Seed));
    }
    void Press(Control button) { QTest::mouseClick(form.Widget(button), Qt::LeftButton); }
    QTableWidget* Table() const { return qobject_cast<QTableWidget*>(form.Widget(Control::Runs_table)); }
    std::string Cell(int row, const char* column) const {
        const auto& columns = Runs_page::Columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (std::string(columns[i]) == column) return Table()->item(row, static_cast<int>(i))->text().toStdString();
        ADD_FAILURE() << "no column " << column;
        return "";
    }
};

// What quorbel-run --json writes for the same run, with `more` options.
Json Runner_report(std::vector<std::string> more = {}, record::Outcome outcome = record::Outcome::Complete) {
    std::vector<std::string> args = {"--P", P_text, "--epochs", Epochs_text, "--seed", std::to_string(Seed),
                                     "--no-pause", "--algorithms", "3"};
    args.insert(args.end(), more.begin(), more.end());
    std::ostringstream progress;
    const record::Run_result result =
        runner::Run_experiment(runner::Parse_options(args), {progress, false, std::nullopt, nullptr});
    EXPECT_EQ(result.Result, outcome) << progress.str();
    return record::Run_json(result);
}

std::string Fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

// In float, chosen on the page: the window's run is the runner's to the bit.
TEST_F(Runs_test, A_row_holds_the_figures_quorbel_run_gives_for_the_same_run) {
    EXPECT_EQ(form.Runs().Arithmetic_box()->currentText(), "x87");  // until one is chosen
    form.Runs().Arithmetic_box()->setCurrentText("float");
    Press(Control::Start_button);
    ASSERT_TRUE(boxes.Seen.empty());
    ASSERT_EQ(Table()->rowCount(), 1);
    ASSERT_EQ(form.Runs().Runs().size(), 1u);
    const Json window = record::Run_json(form.Runs().Runs()[0]);
    const Json run = Runner_report({"--arithmetic", "float"});

    // The report, key for key, apart from what the clock and the machine give.
    for (const char* key : {"schema_version", "network", "P", "p_replaced", "epochs_run", "seed", "seed_from_clock", "r",
                            "A", "B", "arithmetic", "tpattern", "repeats", "outputs_agree", "fingerprints"})
        EXPECT_EQ(window[key], run[key]) << key;
    ASSERT_EQ(window["algorithms"].size(), 1u);
    for (const char* key : {"name", "correct", "accuracy", "memory_bytes", "work_per_image", "class_accuracy",
                            "confusion", "outputs"})
        EXPECT_EQ(window["algorithms"][0][key], run["algorithms"][0][key]) << key;
    EXPECT_EQ(window["provenance"]["sha256"], run["provenance"]["sha256"]);
    EXPECT_EQ(window["labels"]["Algorithm-3"]["accuracy"], run["labels"]["Algorithm-3"]["accuracy"]);

    // And the row shows them.
    EXPECT_EQ(Cell(0, "P"), P_text);
    EXPECT_EQ(Cell(0, "Epochs"), Epochs_text);
    EXPECT_EQ(Cell(0, "Seed"), std::to_string(Seed));
    EXPECT_EQ(Cell(0, "Arithmetic"), "float");
    EXPECT_EQ(run["arithmetic"], "float");
    EXPECT_EQ(Cell(0, "r"), run["r"].dump());
    EXPECT_EQ(Cell(0, "T-pattern"), run["tpattern"]);
    EXPECT_EQ(Cell(0, "Acc. 3 [%]"), Fixed2(run["algorithms"][0]["accuracy"].get<double>()));
    EXPECT_EQ(Cell(0, "Acc. 2 [%]"), "");  // not run
    EXPECT_EQ(Cell(0, "Status"), "complete");
    for (const char* print : {"w1", "fh", "w2_start", "w2", "outputs"}) EXPECT_EQ(Cell(0, print), run["fingerprints"][print]);
    EXPECT_EQ(form.Text(Control::Seed_used), "Seed used=" + std::to_string(Seed));
}

TEST_F(Runs_test, Every_run_gets_a_row_and_the_rows_are_saved_as_json_and_csv) {
    struct Case {
        const char* B;
        const char* status;
    };
    const Case cases[] = {
        {"5,9", "complete"},
        {"0", "failed: Invalid floating point operation."},
        {"5,9", "complete"},
    };
    for (const Case& c : cases) {
        form.Set_text(Control::Edit28, c.B);
        Press(Control::Start_button);
    }
    ASSERT_EQ(Table()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, "Status"), cases[row].status);
    ASSERT_EQ(boxes.Seen.size(), 1u);  // the failed run's error box
    EXPECT_EQ(Cell(1, "P"), P_text);
    // The failed run shows what was typed, the B it failed on and the r and A it read.
    EXPECT_EQ(Cell(1, "r"), "1,885");
    EXPECT_EQ(Cell(1, "A"), "0,3");
    EXPECT_EQ(Cell(1, "B"), "0");
    EXPECT_EQ(Cell(0, "B"), "5.9");  // a complete run's row: the number read
    EXPECT_EQ(Cell(1, "Seed"), std::to_string(Seed));  // drawn as the W1 stage began
    EXPECT_EQ(Cell(1, "w1"), "");
    EXPECT_EQ(Cell(0, "w2"), Cell(2, "w2"));  // the same seed, the same network

    QTemporaryDir folder;
    struct Save {
        const char* name;
        bool csv;
    };
    for (const Save& save : {Save{"runs.json", false}, Save{"runs.csv", true}}) {
        const QString path = folder.filePath(save.name);
        form.Ask_results_path = [&](const QString&) { return std::pair{path, save.csv}; };
        Press(Control::Save_results);
    }
    std::ifstream json_file(folder.filePath("runs.json").toStdString());
    const Json saved = Json::parse(json_file);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], record::Run_json(form.Runs().Runs()[0]));
    EXPECT_EQ(saved[1]["outcome"], "failed");
    EXPECT_EQ(saved[1]["error"], "Invalid floating point operation.");
    // The object quorbel-run --json writes for the same failure, apart from the clock and the command line.
    const Json runner_failed = Runner_report({"--B", "0"}, record::Outcome::Failed);
    for (const auto& [key, value] : runner_failed.items()) {
        if (key == "total" || key == "stage_ms" || key == "provenance" || key == "start_time") continue;
        EXPECT_EQ(saved[1][key], value) << key;
    }
    EXPECT_EQ(saved[1]["stage"], "w1_w2");
    EXPECT_EQ(saved[1]["place"], (Json{{"row", 0}, {"column", 1}, {"last_finite", nullptr}}));
    EXPECT_TRUE(saved[1]["stage_ms"].contains("tpattern"));  // it ended; the failing stage did not
    EXPECT_FALSE(saved[1]["stage_ms"].contains("w1_w2"));
    EXPECT_EQ(saved[1]["provenance"]["sha256"], runner_failed["provenance"]["sha256"]);
    EXPECT_EQ(saved[2]["fingerprints"], saved[0]["fingerprints"]);

    std::ifstream csv_file(folder.filePath("runs.csv").toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv_file, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);  // the head and a row per run, as runs-to-csv.py writes them
    EXPECT_EQ(lines[0].rfind("file,network,P,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("window run 1,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("window run 2,", 0), 0u);
    EXPECT_NE(lines[2].find(",failed,w1_w2,Invalid floating point operation.,"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("window run 3,", 0), 0u);

    // Nothing is written when the user cancels.
    form.Ask_results_path = [](const QString&) { return std::pair{QString(), false}; };
    Press(Control::Save_results);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

// Both Save dialogs open where the last file of the session was saved; before
// any, in the working directory, the data folder.
TEST_F(Runs_test, The_save_dialogs_open_in_the_folder_last_saved_into) {
    Press(Control::Start_button);
    ASSERT_TRUE(boxes.Seen.empty());
    QTemporaryDir first, second;
    std::vector<QString> proposed;
    struct Step {
        bool network;      // Save network, else Save results
        QString answer;    // the path chosen; empty: cancelled
    };
    const Step steps[] = {
        {false, first.filePath("runs.json")},
        {true, QString()},
        {true, second.filePath("net.json")},
        {false, QString()},
        {false, first.filePath("again.csv")},
        {true, QString()},
    };
    for (const Step& step : steps) {
        form.Ask_results_path = [&](const QString& offered) {
            proposed.push_back(offered);
            return std::pair{step.answer, step.answer.endsWith(".csv")};
        };
        form.Ask_network_path = [&](const QString& offered) {
            proposed.push_back(offered);
            return step.answer;
        };
        Press(step.network ? Control::Save_network : Control::Save_results);
    }
    ASSERT_TRUE(boxes.Seen.empty());
    const std::vector<QString> expected = {
        "quorbel-runs.json",
        QDir(first.path()).filePath("quorbel-network.json"),
        QDir(first.path()).filePath("quorbel-network.json"),  // a cancel changes nothing
        QDir(second.path()).filePath("quorbel-runs.json"),
        QDir(second.path()).filePath("quorbel-runs.json"),
        QDir(first.path()).filePath("quorbel-network.json"),
    };
    EXPECT_EQ(proposed, expected);
}

TEST_F(Runs_test, Save_network_writes_the_network_a_run_has_trained) {
    QPushButton* save = qobject_cast<QPushButton*>(form.Widget(Control::Save_network));
    EXPECT_FALSE(save->isEnabled());  // nothing trained yet
    Press(Control::Start_button);
    ASSERT_TRUE(save->isEnabled());

    QTemporaryDir folder;
    const QString path = folder.filePath("net.json");
    form.Ask_network_path = [&](const QString&) { return path; };
    form.Set_text(Control::Edit3, "typed after the run");  // the file keeps the name the run read
    Press(Control::Save_network);
    ASSERT_TRUE(boxes.Seen.empty());
    const Network_file saved = Read_network_file(path.toStdString());
    EXPECT_EQ(saved.P, 3);
    EXPECT_EQ(saved.Seed, Seed);
    EXPECT_EQ(saved.Epochs_run, 1);
    EXPECT_EQ(saved.T_pattern_name, "T-pattern-3");
    EXPECT_EQ(Hex_16(saved.W2_print), Cell(0, "w2"));
    EXPECT_EQ(Hex_16(saved.Fh_print), Cell(0, "fh"));
    // It loads again, its W1 regenerated to the same fingerprint.
    auto state = Make_network_state();
    EXPECT_NO_THROW(Load_network(path.toStdString(), *state));

    // A run that fails before training leaves no network to save.
    form.Set_text(Control::Edit3, "T-pattern-3");
    form.Set_text(Control::Edit28, "0");
    Press(Control::Start_button);
    EXPECT_EQ(boxes.Seen.size(), 1u);
    EXPECT_FALSE(save->isEnabled());
}
