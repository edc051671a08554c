// What the runner writes when its output cannot be written as asked: names that
// are not UTF-8 in the JSON report, a standard output that takes nothing, and a
// standard error whose reader has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/record/json_text.h"
#include "app/runner/options.h"
#include "test_support.h"

#ifndef QUORBEL_RUN_BINARY
#error "QUORBEL_RUN_BINARY must name the built quorbel-run"
#endif

namespace {

namespace fs = std::filesystem;

TEST(JsonText, EveryByteOutsideAWellFormedSequenceIsReplacedAndShown) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        std::string text, valid, shown;
    };
    const Case cases[] = {
        {"ASCII", "T-pattern-3", "T-pattern-3", "T-pattern-3"},
        {"empty", "", "", ""},
        {"UTF-8 of all lengths", "M\xC3\xBCster \xE2\x82\xAC \xF0\x9F\x98\x80", "M\xC3\xBCster \xE2\x82\xAC \xF0\x9F\x98\x80",
         "M\xC3\xBCster \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"Latin-1", "M\xFCster", "M" + R + "ster", "M\\xFCster"},
        {"a lone continuation byte", "a\x80z", "a" + R + "z", "a\\x80z"},
        {"overlong", "\xC0\xAF", R + R, "\\xC0\\xAF"},
        {"overlong of three bytes", "\xE0\x80\xAF", R + R + R, "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xED\xA0\x80", R + R + R, "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, "\\xF4\\x90\\x80\\x80"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"cut at the end", "ab\xE2\x82", "ab" + R + R, "ab\\xE2\\x82"},
        {"cut before ASCII", "\xE2\x82x", R + R + "x", "\\xE2\\x82x"},
        {"bytes that never occur", "\xFE\xFF", R + R, "\\xFE\\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(record::Is_valid_utf8(c.text), c.valid == c.text);
        EXPECT_EQ(record::Valid_utf8(c.text), c.valid);
        EXPECT_TRUE(record::Is_valid_utf8(record::Valid_utf8(c.text)));
        EXPECT_EQ(record::Bytes_shown(c.text), c.shown);
        // The JSON library takes the result as it is.
        EXPECT_EQ(nlohmann::json(record::Valid_utf8(c.text)).dump(), nlohmann::json(c.valid).dump());
    }
}

// The built runner on the real MNIST (a quick run), with `out` and `err` as its
// stdout and stderr; returns how it ended, as waitpid gives it.
int Run_binary(const std::vector<std::string>& options, int out, int err) {
    std::vector<std::string> args = {QUORBEL_RUN_BINARY, "--workdir", test_support::Real_mnist_folder(), "--seed", "1",
                                     "--epochs", "1", "--no-pause", "--P", "1", "--algorithms", "3"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

// A pipe whose reader has gone, before anything was written to it.
struct Closed_pipe {
    Closed_pipe() {
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        ::close(ends[0]);
    }
    ~Closed_pipe() { ::close(ends[1]); }
    int Writing_end() const { return ends[1]; }
    int ends[2];
};

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A standard output that takes nothing: the run's results still reach the user,
// on stderr, with the reason, and the status is not that of a report written.
TEST(RunnerOutput, AReportThatCannotBeWrittenGoesToStderr) {
    const test_support::Temp_dir files;
    const fs::path err = files.Path() / "err";
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "--json" : "text");
        const Closed_pipe out;
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(err_fd, 0);
        const int raw = Run_binary(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{},
                                   out.Writing_end(), err_fd);
        ::close(err_fd);
        ASSERT_TRUE(WIFEXITED(raw)) << raw;
        EXPECT_EQ(WEXITSTATUS(raw), runner::Exit_report_not_written);
        const std::string text = Read(err);
        const std::string note =
            "quorbel-run: the report cannot be written to standard output (Broken pipe); here it is:\n";
        const std::size_t at = text.find(note);
        ASSERT_NE(at, std::string::npos) << text;
        const std::string report = text.substr(at + note.size());
        if (json) {
            const nlohmann::json parsed = nlohmann::json::parse(report, nullptr, false);
            ASSERT_FALSE(parsed.is_discarded()) << report;
            EXPECT_EQ(parsed["P"], 1);
            EXPECT_EQ(parsed["fingerprints"]["w2_start"].get<std::string>().size(), 16u);
        } else {
            EXPECT_EQ(report.rfind("Quorbel-784:1:10\n", 0), 0u) << report;
            EXPECT_NE(report.find("\nAlgorithm-3   Accuracy="), std::string::npos) << report;
        }
    }
}

// A reader of stderr that has gone, as in `quorbel-run --json 2>&1 >report.json | head -1`:
// the notes are lost, but the run goes on and its report reaches stdout.
TEST(RunnerOutput, AClosedStderrDoesNotEndARunWhoseReportGoesToStdout) {
    const test_support::Temp_dir files;
    const fs::path out = files.Path() / "report.json";
    const Closed_pipe err;
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out_fd, 0);
    const int status = Run_binary({"--json"}, out_fd, err.Writing_end());
    ::close(out_fd);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const nlohmann::json report = nlohmann::json::parse(Read(out), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["P"], 1);
}

}  // namespace
