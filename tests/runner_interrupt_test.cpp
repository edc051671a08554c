// Ctrl-C and SIGTERM in the runner: training ends with the epoch in progress,
// however short, and a signal is answered at once with what it will do - also in
// the stages where it changes nothing, as the tests after training.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner/interrupt.h"
#include "app/runner/runner_main.h"
#include "frame/controls.h"
#include "test_support.h"

#ifndef QUORBEL_RUN_BINARY
#error "QUORBEL_RUN_BINARY must name the built quorbel-run"
#endif

namespace {

using Args = std::vector<std::string>;
using nlohmann::json;

TEST(RunnerInterrupt, ASignalInAShortEpochEndsTrainingWithThatEpoch) {
    // 0 epochs trains until Stop. The clock stands still, so events run only at
    // each epoch's start; the signal comes halfway through epoch 1.
    runner::Install_stop_on_interrupt();
    bool training = false, raised = false;
    int clock_reads = 0;
    std::ostringstream out, err;
    const int status = runner::Runner_main(
        {"--workdir", test_support::Real_mnist_folder(), "--seed", "1", "--no-pause", "--json", "--P", "1", "--epochs",
         "0", "--algorithms", "3"},
        out, err, false, [&](Headless_window& window) {
            window.On_text = [&](Control c, const std::string& text) {
                if (c == Control::Label34 && text == "1") training = true;
            };
            window.Clock = [&] {
                if (training && !raised && ++clock_reads == 30000) {
                    raised = true;
                    std::raise(SIGINT);
                }
                return 46000.5;
            };
        });
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ASSERT_EQ(status, runner::Exit_complete) << err.str();
    EXPECT_TRUE(raised);
    EXPECT_EQ(json::parse(out.str())["epochs_run"], 1);
    EXPECT_NE(err.str().find("quorbel-run: stop requested; training ends after epoch 1\n"), std::string::npos)
        << err.str();
}

struct Signalled {
    int exit_status = -1;  // -1 when a signal ended the program
    int end_signal = 0;
    std::string out, err;
};

// Runs the built program with its pauses, so that each stage lasts a second at
// least; sends SIGINT once the stderr line `trigger` has been written, and a second
// one, when asked, once the program has answered the first.
Signalled Run_and_signal(const Args& options, const std::string& trigger, bool second) {
    const test_support::Temp_dir files;
    const std::string out_path = (files.Path() / "out").string();
    int err_pipe[2];
    if (::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    Args args = {QUORBEL_RUN_BINARY, "--workdir", test_support::Real_mnist_folder(), "--seed", "1", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        std::FILE* out = std::fopen(out_path.c_str(), "w");
        if (!out) ::_exit(126);
        ::dup2(::fileno(out), STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        ::close(err_pipe[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    Signalled result;
    int sent = 0;
    std::string line;
    char c;
    while (::read(err_pipe[0], &c, 1) == 1) {
        result.err += c;
        if (c != '\n') {
            line += c;
            continue;
        }
        if ((sent == 0 && line == trigger) || (sent == 1 && second && line.rfind("quorbel-run: stop requested", 0) == 0)) {
            ::kill(child, SIGINT);
            ++sent;
        }
        line.clear();
    }
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
    std::FILE* out = std::fopen(out_path.c_str(), "r");
    for (int ch; out && (ch = std::fgetc(out)) != EOF;) result.out += static_cast<char>(ch);
    if (out) std::fclose(out);
    return result;
}

// The line that follows `line` on stderr.
std::string Line_after(const std::string& err, const std::string& line) {
    const std::size_t at = err.find(line + "\n");
    if (at == std::string::npos) return "";
    const std::size_t start = at + line.size() + 1;
    return err.substr(start, err.find('\n', start) - start);
}

const Args Quick = {"--P", "1", "--algorithms", "3"};

TEST(RunnerInterrupt, ASignalDuringATestIsAnsweredAndTheTestsRunToTheEnd) {
    Args args = Quick;
    args.insert(args.end(), {"--epochs", "2"});
    const Signalled run = Run_and_signal(args, "Test (Algorithm-3): started", false);
    EXPECT_EQ(run.exit_status, runner::Exit_complete) << run.err;
    EXPECT_EQ(Line_after(run.err, "Test (Algorithm-3): started"),
              "quorbel-run: stop requested, but training is over: the tests run to the end. A second Ctrl-C ends the "
              "program now.")
        << run.err;
    const json report = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    EXPECT_EQ(report["epochs_run"], 2);
    EXPECT_EQ(report["algorithms"].size(), 1u);
}

TEST(RunnerInterrupt, ASignalBeforeTrainingEndsItAfterItsFirstEpoch) {
    Args args = Quick;
    args.insert(args.end(), {"--epochs", "3"});
    const Signalled run = Run_and_signal(args, "Load T-pattern: started", false);
    EXPECT_EQ(run.exit_status, runner::Exit_complete) << run.err;
    EXPECT_EQ(Line_after(run.err, "Load T-pattern: started"),
              "quorbel-run: stop requested; training will end after its first epoch, and the tests run to the end. "
              "A second Ctrl-C ends the program now.")
        << run.err;
    const json report = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    EXPECT_EQ(report["epochs_run"], 1);
}

TEST(RunnerInterrupt, ASecondSignalEndsTheProgramAtOnce) {
    const Signalled run = Run_and_signal(Quick, "Test (Algorithm-3): started", true);
    EXPECT_EQ(run.end_signal, SIGINT) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("Test (Algorithm-3): done"), std::string::npos) << run.err;
}

}  // namespace
