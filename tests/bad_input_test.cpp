// Bad input through the command-line runner, as a researcher would give it: MNIST
// files missing, empty or cut short, labels beyond 9, hand-written T-patterns,
// odd texts for r, A, B, P and the number of epochs. Each row states the lines the
// user reads (message boxes and error boxes, one stderr line each) and the exit
// status; every run is also checked to change nothing else: the data folder is as
// it was (no file written, removed or touched), stdout holds a report only for a
// run that completed, and the process is left as it was found - working
// directory, open files, numeric locale and floating-point control.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame/atomic_file.h"
#include "frame/controls.h"
#include "app/record/fingerprint.h"
#include "app/record/network_file.h"
#include "frame/quorbel_error.h"
#include "frame/sha256.h"
#include "app/runner/runner_main.h"
#include "app/start_up.h"
#include "frame/text_number.h"
#include "data/t_pattern_tables.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The order is fixed: the test tables below pick files by index, 0 and 2 for images, 1 and 3 for
// labels, with the training files before the test files.
const char* const Mnist_names[] = {"train-images.idx3-ubyte", "train-labels.idx1-ubyte", "t10k-images.idx3-ubyte",
                                   "t10k-labels.idx1-ubyte"};

// A file that cannot be opened gives an empty text, not an exception, so a check on the contents
// of a missing output fails as an ordinary comparison.
std::string Read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first `size` bytes of a real MNIST file.
std::string Real_prefix(const char* name, std::size_t size) {
    std::ifstream in(fs::path(test_support::Real_mnist_folder()) / "Mnist" / name, std::ios::binary);
    // The buffer has its full length before the read, so a short read would leave zero bytes at
    // its end; the count check below rules that out.
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // The count is 0 when the file could not be opened, so this test covers a missing real file as
    // well as a short one.
    if (static_cast<std::size_t>(in.gcount()) != size) throw std::runtime_error("the real file is too short");
    return bytes;
}

// A data folder of its own: Mnist/ with a link to each real file, VMproect/ with
// the identity table as T-pattern-3. A case replaces what it needs.
class Data_folder {
public:
    Data_folder() {
        fs::create_directories(dir_.Path() / "Mnist");
        // Links spare each case a copy of the big files, but anything that follows one reaches the
        // shared original. Code that changes a file or its mode must therefore deal with the link
        // first.
        for (const char* name : Mnist_names)
            fs::create_symlink(fs::path(test_support::Real_mnist_folder()) / "Mnist" / name,
                               dir_.Path() / "Mnist" / name);
        test_support::Write_identity_T_pattern(dir_.Path());
    }
    // The body runs before dir_ is destroyed, so the modes are back by the time the temporary
    // folder is cleaned up. The calls here report through `error`, whose value is ignored: a
    // failed mode change must not throw out of a destructor.
    ~Data_folder() {
        // Give back what a case locked, so the folder can be removed.
        std::error_code error;
        // The iterator enters a folder when it is advanced, after the body has handled that
        // folder's own entry. A locked folder is therefore opened up before its listing is read.
        // Links are skipped because fs::permissions follows them and would change the real MNIST
        // files.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path(), error))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        // VMproect is the folder that a case locks, so it is named once more in case the walk
        // could not start.
        fs::permissions(dir_.Path() / "VMproect", fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::path Path() const { return dir_.Path(); }
    // The folder as the program sees it once it has changed into it.
    std::string Absolute(const std::string& relative) const {
        // The temporary path may itself run through a link. canonical() resolves it as the system
        // does for a working directory, so the text matches the paths in the program's messages.
        return (fs::canonical(dir_.Path()) / relative).lexically_normal().string();
    }

    // fs::remove takes away the link itself and leaves the real file it points to.
    void Remove_mnist(const char* name) const { fs::remove(dir_.Path() / "Mnist" / name); }
    void Replace_mnist(const char* name, const std::string& bytes) const {
        // The link has to go before the new bytes are written: opening the path with the link
        // still there would lead to the shared real file and overwrite it for every later case.
        Remove_mnist(name);
        test_support::Write_file(dir_.Path() / "Mnist" / name, bytes);
    }
    // The name comes without its extension, as --tpattern takes it: "Cut" is written to
    // VMproect/Cut.VM.
    void Write_table(const std::string& name, const std::string& text) const {
        test_support::Write_file(dir_.Path() / "VMproect" / (name + ".VM"), text);
    }
    // Lets every user read the folder and the real files behind its links,
    // whatever the creation mask was.
    void Open_to_all() const {
        // The execute bits are there for the folders: without them another user can list a folder
        // but not reach the files in it.
        const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
        const fs::path shared = test_support::Real_mnist_folder();
        // directory_iterator does not go into subfolders, so the real Mnist folder is listed as a
        // root of its own. Bits are only added here, so no access that someone had is taken away.
        for (const fs::path& folder : {dir_.Path(), shared, shared / "Mnist"}) {
            fs::permissions(folder, readable, fs::perm_options::add);
            for (const auto& entry : fs::directory_iterator(folder))
                if (!entry.is_symlink()) fs::permissions(entry.path(), readable, fs::perm_options::add);
        }
        // This second walk does go into subfolders and so reaches VMproect and the T-pattern file
        // in it, which the loop above does not.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path()))
            if (!entry.is_symlink()) fs::permissions(entry.path(), readable, fs::perm_options::add);
    }
    // Takes every permission bit away. The path must not be one of the Mnist links, since
    // fs::permissions would follow it and lock the real file. The super-user passes such a lock,
    // so a case that uses it also sets as_ordinary_user.
    void Lock(const fs::path& relative) const {
        fs::permissions(dir_.Path() / relative, fs::perms::none, fs::perm_options::replace);
    }

private:
    test_support::Temp_dir dir_;
};

// Everything that a run must leave as it was.
struct Snapshot {
    std::map<std::string, std::string> Entries;  // path in the folder -> what it is
    // One text with a line each for the working directory, the open descriptors, the numeric
    // locale, the rounding mode and, on x86, the control words. It is compared as a whole, and
    // Changes_since prints both texts when they differ.
    std::string Process;

    // Run_table calls this before and after a run. The process part describes the calling process,
    // so for a run made in a child it shows that the parent was left alone, not what the child did
    // to itself.
    static Snapshot Take(const fs::path& folder) {
        Snapshot s;
        Describe(folder, s.Entries);
        std::ostringstream process;
        process << "cwd " << fs::current_path().string() << "\n";
        process << "open files";
        // The descriptors are noted by number, not by what they point to. One left open shows as
        // an extra number, and one closed by mistake as a missing number.
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // If the link cannot be read the target is empty, does not start with "/proc/", and
            // the descriptor is still listed.
            const fs::path target = fs::read_symlink(fd.path(), error);
            // The listing itself holds one descriptor on its own folder.
            if (target.string().rfind("/proc/", 0) != 0) process << " " << fd.path().filename().string();
        }
        process << "\nLC_NUMERIC " << std::setlocale(LC_NUMERIC, nullptr);
        process << "\nrounding " << std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
        unsigned short x87_control = 0;
        unsigned int sse_control = 0;
        // The x87 control word holds precision, rounding and exception masks; its exception flags
        // are kept in a separate status word, so nothing has to be masked out as it is for SSE.
        asm volatile("fnstcw %0" : "=m"(x87_control));
        asm volatile("stmxcsr %0" : "=m"(sse_control));
        // The low six bits of MXCSR are sticky flags that ordinary arithmetic sets, for example
        // from 0x1F80 to 0x1FA0 after an inexact result. Masking them gives 0x1F80 both times,
        // while a change of rounding, exception masks or flush-to-zero still shows.
        process << "\nx87 control " << x87_control << " SSE control " << (sse_control & ~0x3Fu);
#endif
        s.Process = process.str();
        return s;
    }

    // What differs from `before`, one line per difference.
    std::vector<std::string> Changes_since(const Snapshot& before) const {
        // Called on the later snapshot with the earlier one as argument. The first loop finds what
        // is gone or different and the second what is new, so a renamed file gives two lines, one
        // removed and one created.
        std::vector<std::string> changes;
        for (const auto& [path, what] : before.Entries) {
            const auto now = Entries.find(path);
            if (now == Entries.end()) changes.push_back(path + " removed");
            else if (now->second != what) changes.push_back(path + " changed: " + what + " -> " + now->second);
        }
        for (const auto& [path, what] : Entries)
            if (!before.Entries.count(path)) changes.push_back(path + " created");
        // A difference in the process gives one entry with both texts in full, so that the line
        // that differs can be found by eye.
        if (Process != before.Process) changes.push_back("the process changed:\n" + before.Process + "\n->\n" + Process);
        return changes;
    }

private:
    // Fills `out` with one text per entry of the tree. The loop advances by increment(error) and
    // not by ++, because ++ throws on a folder that cannot be read; on an error the iterator
    // becomes the end iterator and the walk stops.
    static void Describe(const fs::path& root, std::map<std::string, std::string>& out) {
        std::error_code error;
        // Unreadable folders of a case stay unread: their listing is their mode.
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            // lstat describes a link itself. With stat, a link replaced by a copy of its target
            // could pass as unchanged.
            struct stat info {};
            // An entry that cannot be examined is left out of the map, so if it could be examined
            // in the other snapshot it shows up there as created or removed.
            if (::lstat(path.c_str(), &info) != 0) continue;
            // Inode and modification time are included so that a file rewritten with the same
            // bytes is still noticed: a replacement has a new inode, and a write in place has a
            // new time.
            std::string what = "mode " + std::to_string(info.st_mode) + " size " + std::to_string(info.st_size) +
                               " inode " + std::to_string(info.st_ino) + " changed " +
                               std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
            // For a link the target's path is added, so a link that was pointed elsewhere counts
            // as changed.
            if (S_ISLNK(info.st_mode)) what += " -> " + fs::read_symlink(path).string();
            else if (S_ISREG(info.st_mode) && info.st_size < (1 << 20) && (info.st_mode & S_IRUSR))
                what += " bytes " + std::to_string(std::hash<std::string>{}(Read_file(path)));
            out[fs::relative(path, root).string()] = what;
        }
    }
};

struct Ran {
    // Stays -1 until a run has filled it in, a value that no case expects.
    int status = -1;
    std::string out, err;
};

// The run in this process, as `quorbel-run ARGS` would make it.
Ran Run_here(const Args& args, const std::function<void(Headless_window&)>& prepare) {
    // The streams belong to the call, so the text of one run cannot mix with that of another or
    // with the test program's own output.
    std::ostringstream out, err;
    Ran ran;
    // `prepare` receives the runner's window, which lets a case set hooks on it; an empty function
    // means no hooks.
    ran.status = runner::Runner_main(args, out, err, false, prepare);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

// The run in a child process that has given up the super-user's rights, so that
// a locked file is locked for it too. The child sends back what the run gave.
Ran Run_as_ordinary_user(const Args& args) {
    // The child writes to end 1 and the parent reads from end 0. Each side closes the end it does
    // not use: as long as the parent held the writing end, its own read loop would never see the
    // end of the data.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        ::close(pipe_ends[0]);
        constexpr uid_t Nobody = 65534;
        // The group is changed first, because once the user id is given up the process has no
        // right left to change its group.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(100);
        // The empty function means that a case's `watch` hooks are not applied to a run made here.
        const Ran ran = Run_here(args, {});
        // The length of stdout goes ahead of the texts so that the parent can split them: status
        // 1, stdout "{}" and stderr "No File\n" are sent as "1\n2\n{}No File\n".
        const std::string message = std::to_string(ran.status) + "\n" + std::to_string(ran.out.size()) + "\n" +
                                    ran.out + ran.err;
        // write() may take just part of a message longer than the pipe can hold, so the loop goes
        // on from the first byte not yet sent.
        for (std::size_t sent = 0; sent < message.size();) {
            const ssize_t n = ::write(pipe_ends[1], message.data() + sent, message.size() - sent);
            // The child leaves through _exit throughout: a normal exit would run the test
            // program's exit handlers and flush its inherited output buffers a second time. Codes
            // 100 and 101 reach the parent in the exception it throws.
            if (n <= 0) ::_exit(101);
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string message;
    char buffer[65536];
    // The pipe is emptied before the child is waited for. The other way round, a message larger
    // than the pipe's buffer would leave the child blocked in write() and the parent blocked in
    // waitpid().
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(pipe_ends[0]);
    int child_status = 0;
    ::waitpid(child, &child_status, 0);
    // This looks at how the child process ended, not at the run: a run that fails as its case
    // expects still ends the child with 0 and reports its own status inside the message.
    if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0)
        throw std::runtime_error("the child run failed: " + std::to_string(child_status));
    std::istringstream in(message);
    Ran ran;
    std::size_t out_size = 0;
    in >> ran.status >> out_size;
    // Takes the single newline after the length. Left in, it would become the first character of
    // stdout and push the last one into stderr.
    in.get();
    ran.out.resize(out_size);
    in.read(ran.out.data(), static_cast<std::streamsize>(out_size));
    // Whatever follows the counted bytes is stderr, which therefore needs no length of its own.
    ran.err.assign(std::istreambuf_iterator<char>(in), {});
    return ran;
}

// The lines of stderr that the user reads as boxes and notes: everything but the
// stages' progress and the seed.
std::vector<std::string> Message_lines(const std::string& err) {
    // The beginnings of lines to leave out, built from the captions the controls are defined with,
    // so that a reworded caption needs no change here.
    std::vector<std::string> prefixes;
    for (Control c : {Control::Label_Load_MNIST, Control::Label_Load_T, Control::Label_Setting_Array,
                      Control::Label_Fh_activ_fun_parameters, Control::Label_Epoch_training, Control::Label_Alg_3,
                      Control::Label_Alg_2, Control::Label_Alg_1})
        prefixes.push_back(std::string(Info(c).caption) + ": ");
    prefixes.push_back("seed ");
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        bool progress = false;
        // rfind with position 0 looks at the start of the line and nowhere else, so a message that
        // merely mentions a caption further on is kept.
        for (const std::string& prefix : prefixes) progress = progress || line.rfind(prefix, 0) == 0;
        if (!progress) lines.push_back(line);
    }
    return lines;
}

// The exit statuses the cases expect. Incomplete covers both a run that stopped part way and one
// that never started; Refused is a command line turned down; Corrected is a run that completed
// with P = 25 in place of the text given; File_not_written is a run that completed but could not
// write an output.
constexpr int Complete = 0, Incomplete = 1, Refused = 2, Corrected = 3, File_not_written = 5;

using Folder_lines = std::function<std::vector<std::string>(const Data_folder&)>;

struct Case {
    // The constructor with default arguments lets a row of a table stop after its status; a row
    // that needs the ordinary user or a hook has to spell out the arguments before it.
    Case(std::string name_, std::function<void(const Data_folder&)> prepare_, Args args_, Folder_lines lines_,
         int status_, nlohmann::json report_ = nlohmann::json::object(), bool as_ordinary_user_ = false,
         std::function<void(Headless_window&)> watch_ = {})
        : name(std::move(name_)), prepare(std::move(prepare_)), args(std::move(args_)), lines(std::move(lines_)),
          status(status_), report(std::move(report_)), as_ordinary_user(as_ordinary_user_), watch(std::move(watch_)) {}

    std::string name;
    // May be left empty, in which case the fresh data folder is used as it is.
    std::function<void(const Data_folder&)> prepare;  // damages the folder
    Args args;
    // Called after the run with the same folder, so it can build the absolute paths that the
    // messages contain.
    Folder_lines lines;  // the lines the user reads, in order (texts with paths depend on the folder)
    int status;
    // A failed or ended run may have one too. With status Incomplete this also decides what stdout
    // must hold: a non-empty object means a report is expected, and an empty one means the run
    // never started and stdout must be empty.
    nlohmann::json report;  // for a complete run: what the report must say, key by key
    bool as_ordinary_user;  // run without the super-user's rights, so that locks hold
    // Run_table passes it to runs made in this process; a run made in a child with fewer rights
    // does not get it.
    std::function<void(Headless_window&)> watch;  // hooks on the runner's window
};

// For messages without folder paths: the list is copied into the function, which ignores the
// folder it is given.
Folder_lines Lines(std::vector<std::string> lines) {
    return [lines](const Data_folder&) { return lines; };
}

// What every run is given unless a case says otherwise: small and quick.
const Args Quick = {"--no-pause", "--seed", "1", "--P", "1", "--epochs", "1", "--algorithms", "3"};
// A saved network brings P, the parameters and the seed itself.
const Args Quick_loaded = {"--no-pause", "--algorithms", "3"};

// The report of a run that failed or ended holds what the user read: the
// message boxes in order, the error box's text and the place of the fault as
// the lines give them, and the parameters of the run.
void Expect_lines_in_report(const nlohmann::json& report, const std::vector<std::string>& lines, const Args& args) {
    // Builds the list the user should have read from the report's own fields and compares it with
    // stderr, so the two accounts of a run cannot drift apart. The order matters: message boxes,
    // then the error box, then the line that gives the place.
    std::vector<std::string> expected = report.at("messages").get<std::vector<std::string>>();
    if (report.at("outcome") == "failed") expected.push_back(report.at("error"));
    // The key must be there even when no place is known, in which case it is null; at() throws if
    // it is missing.
    if (!report.at("place_text").is_null())
        expected.push_back("quorbel-run: " + report.at("place_text").get<std::string>());
    EXPECT_EQ(expected, lines);
    // The search runs backwards, so P - 1 is the argument after the last "--P". With "--P 1" from
    // Quick and "--P 200" from the case it yields "200". The arguments must contain "--P" with a
    // whole number, which holds for the cases that reach this check.
    const auto P = std::find(args.rbegin(), args.rend(), "--P");  // the last one given wins
    EXPECT_EQ(report.at("P"), std::stoi(*(P - 1)));
    // The command line in the report begins with the program's name, although the tests pass the
    // arguments without one.
    EXPECT_EQ(report.at("provenance").at("command_line").at(0), "quorbel-run");
}

// What the report of a run that failed, or ended, in `stage` says; `more`, key by key.
nlohmann::json Failed_in(const char* stage, nlohmann::json more = nlohmann::json::object()) {
    // `more` is taken by value, so the two keys are added to a copy and the caller's object stays
    // as it was.
    more["outcome"] = "failed";
    more["stage"] = stage;
    return more;
}
// "ended" is the outcome of a run that stops after a message box, as for an unusable T-pattern;
// "failed" is that of a run stopped by an error box, whose text the report also holds under
// "error".
nlohmann::json Ended_in(const char* stage) { return {{"outcome", "ended"}, {"stage", stage}}; }

// Runs each case in a fresh data folder; returns the number of cases tried.
int Run_table(const std::vector<Case>& cases) {
    int tried = 0, failed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++tried;
        // A passed EXPECT adds no part to the result, so a larger count after the case means that
        // something in it failed. The count covers the whole test so far, hence the value noted
        // before each case.
        const int failures_before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        // Built anew for each case and removed at the end of the pass, so damage done by one case
        // cannot reach the next.
        const Data_folder data;
        // Rights are dropped only when the tests run as the super-user. An ordinary user is
        // already stopped by the locks, could not change its user id, and so makes the run in this
        // process.
        const bool drop_rights = c.as_ordinary_user && ::geteuid() == 0;
        // The folder is opened up before the case prepares it. In the other order this call would
        // undo the lock that the case sets.
        if (drop_rights) data.Open_to_all();
        if (c.prepare) c.prepare(data);
        Args args = {"--workdir", data.Path().string(), "--json"};
        // A network file fixes P, the seed and the parameters, and options that set them are
        // refused beside it, so such a run gets the shorter list of defaults.
        const bool loads = std::find(c.args.begin(), c.args.end(), "--load-network") != c.args.end();
        const Args& quick = loads ? Quick_loaded : Quick;
        args.insert(args.end(), quick.begin(), quick.end());
        args.insert(args.end(), c.args.begin(), c.args.end());  // a later option wins

        // Taken after the preparation, so the damage a case does on purpose does not count as a
        // change made by the run.
        const Snapshot before = Snapshot::Take(data.Path());
        const Ran ran = drop_rights ? Run_as_ordinary_user(args) : Run_here(args, c.watch);
        const Snapshot after = Snapshot::Take(data.Path());

        EXPECT_EQ(ran.status, c.status);
        // The whole list is compared, so a missing line, an extra line or a changed order fails
        // the case; the full stderr is shown to help find out why.
        EXPECT_EQ(Message_lines(ran.err), c.lines(data)) << ran.err;
        EXPECT_EQ(after.Changes_since(before), std::vector<std::string>{});
        // Decides whether stdout must hold a report: for the three statuses of a run that got to
        // its end, and for any case that lists keys to check. A refused command line, or a run
        // that stopped before its first stage, must leave stdout empty.
        const bool reports = c.status == Complete || c.status == Corrected || c.status == File_not_written ||
                             !c.report.empty();
        if (reports) {
            // With exceptions off, a text that is not JSON gives a discarded value. The case is
            // then marked as failed and the table goes on with the next row. A plain key listed by
            // a case must be one that the report has, since looking it up in a constant object
            // does not create it.
            const nlohmann::json report = nlohmann::json::parse(ran.out, nullptr, false);
            EXPECT_FALSE(report.is_discarded()) << ran.out;
            if (!report.is_discarded()) {
                // A key that begins with "/" points into the report.
                for (const auto& [key, value] : c.report.items())
                    EXPECT_EQ(key[0] == '/' ? report.value(nlohmann::json::json_pointer(key), nlohmann::json()) : report[key],
                              value)
                        << key;
                // For a run that completed there is no error text or place to match with stderr,
                // so this comparison is made for Incomplete alone.
                if (c.status == Incomplete) Expect_lines_in_report(report, Message_lines(ran.err), args);
            }
        } else {
            EXPECT_EQ(ran.out, "") << "a run that never started reports nothing";
        }
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failures_before)
            ++failed;
    }
    std::cout << tried << " bad inputs tried, " << failed << " failed\n";
    // Callers compare this with the number of rows they expect, so that a row lost in an edit or a
    // loop that adds none is noticed.
    return tried;
}

// The error box's text: "." follows a message ending in a letter or a digit.
std::string Error_box(const std::string& message) { return message + "."; }

// A command line refused for the text of an edit option: its rule, then the hint.
const std::string Number_rule =
    "a number within the range of a double, with \".\" or \",\" as the decimal separator";
// Shown for --epochs; the bracket states the special meaning of 0 and negative numbers, which
// EpochTexts tries out.
const std::string Whole_number_rule = "a whole number of 32 bits (0 or less: until stopped)";
Folder_lines Refused_lines(const std::string& option, const std::string& rule, const std::string& text) {
    // Both lines come before anything is read from the data folder, so they contain no path and
    // Lines() is enough.
    return Lines({"quorbel-run: " + option + " takes " + rule + ", not '" + text + "'", "Try 'quorbel-run --help'."});
}

// The identity table with entry `i` replaced.
std::string Identity_with(int i, int x, int y) {
    T_pattern_table table = Make_T_pattern(T_pattern_order::Identity);
    // Entries are counted from 1, as in the program's messages, while the table is indexed from 0:
    // entry 300 is element 299. The pair is stored unchecked, so values outside 1 to 28 can be
    // written.
    table[static_cast<std::size_t>(i - 1)] = {x, y};
    return T_pattern_text(table);
}

std::string Not_read(int entry, const std::string& name, int pairs) {
    // An entry that was never read keeps the pair (0, 0); the message tells this apart from a file
    // that really says "0 0", for which Out_of_range gives the text. `pairs` is the number the
    // file's count promises.
    return "T-pattern entry " + std::to_string(entry) + " is (0, 0): x and y must be 1 to 28. The entry was not read: " +
           "the T-pattern file \"VMproect/" + name + ".VM\" gives " + std::to_string(pairs) + " of the 784 pairs";
}

std::string Negative_count(const std::string& name, int count) {
    // The entry is always 1 here: with a negative count no pair is read, so the first one is
    // already missing.
    return "T-pattern entry 1 is (0, 0): x and y must be 1 to 28. The entry was not read: the count in the T-pattern "
           "file \"VMproect/" + name + ".VM\" is " + std::to_string(count) + ", which gives no pairs";
}

std::string Too_long(int entry, const std::string& name) {
    // The limit applies to the characters of a number, not to its value, so a small number behind
    // many leading zeros is refused as well.
    return "T-pattern entry " + std::to_string(entry) + " has a number of more than 32 characters (the T-pattern file "
           "\"VMproect/" + name + ".VM\")";
}

// The text with line `line` (0 the count's) replaced.
std::string Replaced_line(const std::string& text, int line, const std::string& replacement) {
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
    // The old line's newline is kept, so `replacement` must not bring one of its own.
    return text.substr(0, start) + replacement + text.substr(text.find('\n', start));
}

// The text's first `lines` lines (the count's the first).
std::string Lines_before(const std::string& text, int lines) {
    std::size_t end = 0;
    // `end` is left just behind the last newline counted, so the result ends in a complete line.
    // Lines_before(identity, 397) holds the count and entries 1 to 396, and a "5" added to it is
    // the x of entry 397 without its y.
    for (int i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

std::string Cr_only(std::string text) {
    // Every line feed becomes a carriage return, so the text has no line feed left and, for a
    // reader that ends lines at those, is one single line.
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

std::string Out_of_range(int entry, int x, int y, const std::string& name) {
    // For a pair that was read from the file but lies outside the 28 by 28 image; the text names
    // the values as they were written, negative ones included.
    return "T-pattern entry " + std::to_string(entry) + " is (" + std::to_string(x) + ", " + std::to_string(y) +
           "): x and y must be 1 to 28 (the T-pattern file \"VMproect/" + name + ".VM\")";
}

TEST(BadInput, MnistFiles) {
    // The full sizes: 47040016 bytes for the training images and 7840016 for the test images. They
    // serve the static_assert below, which makes sure at compile time that the cuts fall short of
    // the real ends.
    constexpr std::size_t Image_file = 16 + 784 * 60000ull, Test_image_file = 16 + 784 * 10000ull;
    struct File {
        const char* name;
        // An item is 784 bytes in an image file and one byte in a label file. Only an image can
        // therefore be cut in its middle; in a label file the cut falls between two items, and the
        // item named is the first one missing.
        std::size_t header, items_cut;  // a cut inside the header; a cut in the middle of the items
        const char* item;
        int items, item_cut;  // all items; the item that the cut falls in
    };
    // The cut of 16 + 784 * 31234 + 100 bytes keeps 31234 whole images and 100 bytes of the next,
    // so the message must name image 31235. With 8 + 31234 bytes a label file keeps 31234 labels,
    // and label 31235 is the one not there.
    const File files[] = {
        {Mnist_names[0], 16, 16 + 784 * 31234ull + 100, "image", 60000, 31235},
        {Mnist_names[1], 8, 8 + 31234, "label", 60000, 31235},
        {Mnist_names[2], 16, 16 + 784 * 5123ull + 700, "image", 10000, 5124},
        {Mnist_names[3], 8, 8 + 5123, "label", 10000, 5124},
    };
    std::vector<Case> cases;
    for (const File& f : files) {
        const std::string name = f.name;
        const char* file = f.name;
        // The window's text, then the runner's line naming the file and the item.
        const std::string need = std::to_string(f.items) + " " + f.item + "s need " +
                                 std::to_string(f.header + (f.item[0] == 'i' ? 784 : 1) * f.items) + " bytes";
        // Makes the two lines of a failed read: the error box, then the runner's line with the
        // file's absolute path and `detail`. For an emptied training image file that detail ends
        // in "60000 images need 47040016 bytes", from 16 + 784 * 60000.
        auto read_error = [file](std::string detail) -> Folder_lines {
            return [file, detail](const Data_folder& d) {
                return std::vector<std::string>{Error_box("Stream read error"),
                                                "quorbel-run: the file \"" + d.Absolute(std::string("Mnist/") + file) +
                                                    "\" " + detail};
            };
        };
        // A missing file is found at start-up, before the first stage. The case therefore lists no
        // report keys, which makes Run_table expect an empty stdout, unlike the damaged files
        // below.
        cases.push_back({name + " missing", [file](const Data_folder& d) { d.Remove_mnist(file); }, {},
                         [file](const Data_folder& d) {
                             const std::string folder = fs::canonical(d.Path()).string();
                             return std::vector<std::string>{
                                 Start_up_message,
                                 "quorbel-run: the data folder " + folder + " lacks Mnist/" + file +
                                     " of the four MNIST files it looks for, Mnist/train-images.idx3-ubyte, "
                                     "Mnist/train-labels.idx1-ubyte, Mnist/t10k-images.idx3-ubyte, "
                                     "Mnist/t10k-labels.idx1-ubyte; prepare it with 'bash scripts/get-mnist.sh " +
                                     folder + "' in the project folder, or name another with --workdir"};
                         },
                         Incomplete});
        cases.push_back({name + " empty", [file](const Data_folder& d) { d.Replace_mnist(file, ""); }, {},
                         read_error("is empty: " + need), Incomplete, Failed_in("load_mnist")});
        // Gives 9 of the 16 bytes for images and 5 of the 8 for labels, so the cut falls inside
        // one of the header's four-byte numbers and not between two of them.
        const std::size_t header_cut = f.header / 2 + 1;
        cases.push_back({name + " cut in the header",
                         [file, header_cut](const Data_folder& d) { d.Replace_mnist(file, Real_prefix(file, header_cut)); },
                         {},
                         read_error("ends in its " + std::to_string(f.header) + "-byte header: it has " +
                                    std::to_string(header_cut) + " bytes, and " + need),
                         Incomplete, Failed_in("load_mnist")});
        // Copied out of `f` because the functions below are called after the loop has ended, when
        // a reference to its variable would no longer be valid.
        const std::size_t items_cut = f.items_cut;
        cases.push_back({name + " cut among the items",
                         [file, items_cut](const Data_folder& d) { d.Replace_mnist(file, Real_prefix(file, items_cut)); },
                         {},
                         read_error("ends in " + std::string(f.item) + " " + std::to_string(f.item_cut) + " of " +
                                    std::to_string(f.items) + ": it has " + std::to_string(items_cut) + " bytes, and " +
                                    need),
                         Incomplete, Failed_in("load_mnist")});
    }
    static_assert(Image_file > 16 + 784 * 31234ull && Test_image_file > 16 + 784 * 5123ull);

    const char* labels = Mnist_names[1];
    // The two rows take the smallest value that is not a digit at an item in the middle, and the
    // largest value of a byte at the very last item, where a loop that stops one short would miss
    // it.
    for (const auto& [item, value] : {std::pair{12345, 10}, std::pair{60000, 255}}) {
        cases.push_back({"training label " + std::to_string(value) + " at item " + std::to_string(item),
                         [labels, item, value](const Data_folder& d) {
                             // The file keeps its full length of 60008 bytes, so the label's value
                             // is the one thing wrong with it.
                             std::string bytes = Real_prefix(labels, 8 + 60000);
                             // Items count from 1 and the header has 8 bytes, so item 1 is at
                             // offset 8, which is 7 + 1, and item 60000 at offset 60007, the last
                             // byte of the file.
                             bytes[7 + item] = static_cast<char>(value);
                             d.Replace_mnist(labels, bytes);
                         },
                         {},
                         [labels, item, value](const Data_folder& d) {
                             return std::vector<std::string>{Error_box(
                                 "Label " + std::to_string(value) + " of item " + std::to_string(item) + " in file \"" +
                                 d.Absolute(std::string("Mnist/") + labels) + "\" is not a digit 0 to 9")};
                         },
                         Incomplete, Failed_in("load_mnist")});
    }
    // A test label that no digit has is refused too: its image could never count as correct.
    const char* test_labels = Mnist_names[3];
    // The first and the last item, at offsets 8 and 10007, so both ends of the check on the test
    // labels are covered.
    for (const auto& [item, value] : {std::pair{1, 255}, std::pair{10000, 10}}) {
        cases.push_back({"test label " + std::to_string(value) + " at item " + std::to_string(item),
                         [test_labels, item, value](const Data_folder& d) {
                             std::string bytes = Real_prefix(test_labels, 8 + 10000);
                             bytes[7 + item] = static_cast<char>(value);
                             d.Replace_mnist(test_labels, bytes);
                         },
                         {},
                         [test_labels, item, value](const Data_folder& d) {
                             return std::vector<std::string>{Error_box(
                                 "Label " + std::to_string(value) + " of item " + std::to_string(item) + " in file \"" +
                                 d.Absolute(std::string("Mnist/") + test_labels) + "\" is not a digit 0 to 9")};
                         },
                         Incomplete, Failed_in("load_mnist")});
    }
    // Four files with four kinds of damage each make 16, plus two training labels and two test
    // labels.
    EXPECT_EQ(Run_table(cases), 20);
}

TEST(BadInput, TPatternFiles) {
    const std::string identity = T_pattern_text(Make_T_pattern(T_pattern_order::Identity));
    std::string count_785 = identity;
    // Replaces the three digits of the count "784" at the start of the text. The extra pair added
    // next makes the count true, so the file is refused for being longer than a table and not for
    // ending early.
    count_785.replace(0, 3, "785");
    count_785 += "1 1\n";

    // Name and text are copied into the function, since it is called later, while Run_table goes
    // through the rows.
    auto table = [](std::string name, std::string text) {
        return [name, text](const Data_folder& d) { d.Write_table(name, text); };
    };
    auto tpattern = [](const std::string& name) { return Args{"--tpattern", name}; };

    // Rows without --tpattern use T-pattern-3, which each data folder has. identity.substr(4) is
    // the table without its first line "784\n", so that another count can be put in front. The two
    // locked rows differ in outcome: a folder that cannot be entered ends the run with a message
    // box, whereas a file that is found but cannot be opened is an error.
    std::vector<Case> cases = {
        {"missing", {}, tpattern("Absent"),
         Lines({"No File", "quorbel-run: the T-pattern file \"VMproect/Absent.VM\" is not there"}), Incomplete,
         Ended_in("tpattern")},
        {"an empty name", {}, tpattern(""),
         Lines({"No File", "quorbel-run: the T-pattern file \"VMproect/.VM\" is not there"}), Incomplete,
         Ended_in("tpattern")},
        {"a folder", [](const Data_folder& d) { fs::create_directory(d.Path() / "VMproect" / "Folder.VM"); },
         tpattern("Folder"),
         Lines({"No File", "quorbel-run: the T-pattern file \"VMproect/Folder.VM\" is a folder, not a file"}),
         Incomplete, Ended_in("tpattern")},
        // Cut before entry 397's y (its line is "5 15"), and after entry 400's line.
        {"cut short in a pair", table("Cut", Lines_before(identity, 397) + "5"), tpattern("Cut"),
         Lines({"T-pattern entry 397 is (5, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/Cut.VM\" ends "
                "early, in entry 397 of the 784 pairs its count gives"}),
         Incomplete, Ended_in("tpattern")},
        {"cut short after a line", table("Cut400", Lines_before(identity, 401)), tpattern("Cut400"),
         Lines({"T-pattern entry 401 is (0, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/Cut400.VM\" "
                "ends early, in entry 401 of the 784 pairs its count gives"}),
         Incomplete, Ended_in("tpattern")},
        {"empty", table("Empty", ""), tpattern("Empty"), Lines({Not_read(1, "Empty", 0)}), Incomplete, Ended_in("tpattern")},
        {"a bad number", table("Letters", "784\n1 1\n2 x1\n"), tpattern("Letters"),
         Lines({Error_box("Invalid numeric input"),
                "quorbel-run: the T-pattern file \"VMproect/Letters.VM\" gives \"x1\" for entry 2, which is not a whole "
                "number of 32 bits"}),
         Incomplete, Failed_in("tpattern")},
        {"count 0", table("Zero", "0\n1 1\n"), tpattern("Zero"), Lines({Not_read(1, "Zero", 0)}), Incomplete, Ended_in("tpattern")},
        {"count -1", table("Minus", "-1\n1 1\n"), tpattern("Minus"), Lines({Negative_count("Minus", -1)}),
         Incomplete, Ended_in("tpattern")},
        {"count -5", table("Minus5", "-5\n" + identity.substr(4)), tpattern("Minus5"),
         Lines({Negative_count("Minus5", -5)}), Incomplete, Ended_in("tpattern")},
        {"count 784", table("Full", identity), tpattern("Full"), Lines({}), Complete,
         {{"tpattern", "Full"}, {"P", 1}, {"epochs_run", 1}}},
        // The JSON report is UTF-8: a Latin-1 name is reported with its bad byte replaced.
        {"a name that is not UTF-8", table("M\xFCster", identity), tpattern("M\xFCster"),
         Lines({"quorbel-run: the T-pattern name \"M\\xFCster\" is not valid UTF-8; the JSON report gives each "
                "byte shown as \\xHH as U+FFFD"}),
         Complete, {{"tpattern", "M\xEF\xBF\xBDster"}, {"epochs_run", 1}}},
        {"count 785", table("Long", count_785), tpattern("Long"),
         Lines({"The count 785 in the T-pattern file \"VMproect/Long.VM\" is more than the 784 pairs of a table; "
                "only the first 784 were read"}),
         Incomplete, Ended_in("tpattern")},
        {"entry (0, 0)", table("Zeros", Identity_with(1, 0, 0)), tpattern("Zeros"),
         Lines({Out_of_range(1, 0, 0, "Zeros")}), Incomplete, Ended_in("tpattern")},
        {"entry (29, 1)", table("Beyond", Identity_with(300, 29, 1)), tpattern("Beyond"),
         Lines({Out_of_range(300, 29, 1, "Beyond")}), Incomplete, Ended_in("tpattern")},
        {"entry (1, -1)", table("Negative", Identity_with(784, 1, -1)), tpattern("Negative"),
         Lines({Out_of_range(784, 1, -1, "Negative")}), Incomplete, Ended_in("tpattern")},
        // Cut after 32 characters, this count would read as 78.
        {"a count of 33 characters", table("Cut", std::string(30, '0') + "784\n" + identity.substr(4)),
         tpattern("Cut"), Lines({"The count in the T-pattern file \"VMproect/Cut.VM\" has more than 32 characters"}),
         Incomplete, Ended_in("tpattern")},
        {"an entry of 33 characters", table("Huge", "784\n" + std::string(33, '1') + " 1\n"), tpattern("Huge"),
         Lines({Too_long(1, "Huge")}), Incomplete, Ended_in("tpattern")},
        // Cut after 32 characters, entry 10 would read as (12, 3): another network.
        {"an entry of 33 characters with leading zeros",
         table("Zeros33", Replaced_line(identity, 10, std::string(30, '0') + "123 5")), tpattern("Zeros33"),
         Lines({Too_long(10, "Zeros33")}), Incomplete, Ended_in("tpattern")},
        {"CR alone as the line end", table("Mac", Cr_only(identity)), tpattern("Mac"),
         Lines({"T-pattern entry 1 is (0, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/Mac.VM\" ends "
                "the line of the count with a CR alone, which does not end a line, so all up to the next line feed "
                "(or the end of the file) was skipped"}),
         Incomplete, Ended_in("tpattern")},
        // Editors add a byte-order mark; it is skipped.
        {"a byte-order mark", table("Bom", "\xEF\xBB\xBF" + identity), tpattern("Bom"), Lines({}), Complete,
         {{"tpattern", "Bom"}, {"epochs_run", 1}}},
        {"its folder not readable", [](const Data_folder& d) { d.Lock("VMproect"); }, {},
         Lines({"No File", "quorbel-run: the T-pattern file \"VMproect/T-pattern-3.VM\" cannot be reached (Permission "
                "denied)"}),
         Incomplete, Ended_in("tpattern"), true},
        {"the file not readable", [](const Data_folder& d) { d.Lock("VMproect/T-pattern-3.VM"); }, {},
         [](const Data_folder& d) {
             return std::vector<std::string>{Error_box("Cannot open file \"" + d.Absolute("VMproect/T-pattern-3.VM") +
                                                       "\". Permission denied")};
         },
         Incomplete, Failed_in("tpattern"), true},
    };
    EXPECT_EQ(Run_table(cases), 23);
}

TEST(BadInput, W1ParameterTexts) {
    std::vector<Case> cases;
    // A text the W1 stage would refuse is refused before anything is read.
    for (const auto& [option, edit] : {std::pair{"--r", "r"}, std::pair{"--A", "A"}, std::pair{"--B", "B"}}) {
        const std::string o = option, e = edit;
        // An empty text, a thousands separator beside a decimal point, a number beyond the largest
        // double of about 1.8e308, and a letter. Each must be refused with status 2 and its own
        // text quoted.
        for (const char* text : {"", "1,000.5", "1e400", "x"})
            cases.push_back({e + " '" + text + "'", {}, {o, text}, Refused_lines(o, Number_rule, text), Refused});
    }
    // The counterpart to the refused texts: a point and a comma are each accepted as the decimal
    // separator, even in the same command.
    cases.push_back({"r 1.885 and A 0,3", {}, {"--r", "1.885", "--A", "0,3"}, Lines({}), Complete});
    // The place as the report gives it. `last_finite` is the value that the failing element was
    // computed from, or null when the fault is in an element that has no such predecessor.
    const auto w1_place = [](int row, int column, nlohmann::json last_finite) {
        return nlohmann::json{{"row", row}, {"column", column}, {"last_finite", last_finite}};
    };
    // B = 0 divides 0 by 0 in the first seed element, which comes from no other.
    cases.push_back({"B = 0", {}, {"--B", "0"},
                     Lines({Error_box("Invalid floating point operation"), "quorbel-run: at W1[0][1] (row 0, column 1)"}),
                     Incomplete, Failed_in("w1_w2", {{"B", 0.0}, {"place", w1_place(0, 1, nullptr)}})});
    // A = 0 makes the seed column zero: the neuron's range is empty and its mean 0 / 0.
    cases.push_back({"A = 0", {}, {"--A", "0"},
                     Lines({Error_box("Invalid floating point operation"),
                            "quorbel-run: in fh, neuron 1: Hidden_min = 0, Hidden_max = 0, a range of width 0"}),
                     Incomplete,
                     Failed_in("fh", {{"A", 0.0},
                                      {"place", {{"image", nullptr}, {"neuron", 1}, {"hidden_min", 0.0},
                                                 {"hidden_max", 0.0}}}})});
    // r beyond 2 drives the recurrence w -> 1 - r w^2 out of the double range: the
    // last finite value squared times r is beyond it.
    cases.push_back({"r = 3", {}, {"--r", "3", "--P", "200"},
                     Lines({Error_box("Floating point overflow"),
                            "quorbel-run: at W1[0][12] (row 0, column 12); the last finite value, W1[0][11], is "
                            "-6.5456414282917594e+193"}),
                     Incomplete, Failed_in("w1_w2", {{"r", 3.0}, {"place", w1_place(0, 12, -6.5456414282917594e+193)}})});
    // -4.9e270 squared and multiplied by 2.5 is about 6e541, far beyond the double range, so
    // column 13 is the first that cannot be held. P is raised to 25 because Quick's P = 1 gives
    // too few columns to get that far.
    cases.push_back({"r = 2.5", {}, {"--r", "2.5", "--P", "25"},
                     Lines({Error_box("Floating point overflow"),
                            "quorbel-run: at W1[0][13] (row 0, column 13); the last finite value, W1[0][12], is "
                            "-4.896794005780533e+270"}),
                     Incomplete, Failed_in("w1_w2", {{"r", 2.5}, {"place", w1_place(0, 13, -4.896794005780533e+270)}})});
    // The larger seed of a middle row diverges first.
    cases.push_back({"A = 5", {}, {"--A", "5", "--P", "25"},
                     Lines({Error_box("Floating point overflow"),
                            "quorbel-run: at W1[688][10] (row 688, column 10); the last finite value, W1[688][9], is "
                            "-1.3554929074635063e+154"}),
                     Incomplete, Failed_in("w1_w2", {{"A", 5.0}, {"place", w1_place(688, 10, -1.3554929074635063e+154)}})});
    // The device arithmetics raise the same errors, in their own range, at the same places.
    cases.push_back({"r = 2.5 in float", {}, {"--r", "2.5", "--P", "200", "--arithmetic", "float"},
                     Lines({Error_box("Floating point overflow"),
                            "quorbel-run: at W1[0][10] (row 0, column 10); the last finite value, W1[0][9], is "
                            "-3.076391483772676e+33"}),
                     Incomplete, Failed_in("w1_w2", {{"r", 2.5}, {"arithmetic", "float"},
                                                     {"place", w1_place(0, 10, -3.076391483772676e+33)}})});
    // 1e39 is a valid double, so the command line accepts it and the report gives it back
    // unchanged. It is above the largest float, about 3.4e38, so the fault appears at the first
    // computed element, with no earlier value to name.
    cases.push_back({"r = 1e39 in float, beyond the float range", {}, {"--r", "1e39", "--arithmetic", "float"},
                     Lines({Error_box("Floating point overflow"), "quorbel-run: at W1[0][1] (row 0, column 1)"}),
                     Incomplete, Failed_in("w1_w2", {{"r", 1e39}, {"place", w1_place(0, 1, nullptr)}})});
    // The same place and message as for B = 0 in the default arithmetic; only the report's
    // "arithmetic" differs.
    cases.push_back({"B = 0 in double", {}, {"--B", "0", "--arithmetic", "double"},
                     Lines({Error_box("Invalid floating point operation"), "quorbel-run: at W1[0][1] (row 0, column 1)"}),
                     Incomplete, Failed_in("w1_w2", {{"B", 0.0}, {"arithmetic", "double"}, {"place", w1_place(0, 1, nullptr)}})});
    // As with A = 0 above, the fault shows in the fh stage and not in W1, which is filled without
    // an error.
    cases.push_back({"A = 0 in float", {}, {"--A", "0", "--arithmetic", "float"},
                     Lines({Error_box("Invalid floating point operation"),
                            "quorbel-run: in fh, neuron 1: Hidden_min = 0, Hidden_max = 0, a range of width 0"}),
                     Incomplete,
                     Failed_in("fh", {{"A", 0.0},
                                      {"arithmetic", "float"},
                                      {"place", {{"image", nullptr}, {"neuron", 1}, {"hidden_min", 0.0},
                                                 {"hidden_max", 0.0}}}})});
    // Three options with four refused texts each make 12, and ten more rows follow.
    EXPECT_EQ(Run_table(cases), 22);
}

std::string P_note(const std::string& typed) {
    // The typed text is quoted as it was given, blanks included, so " 7" and "7 " could be told
    // apart.
    return "quorbel-run: P_number '" + typed +
           "' is not a whole number from 1 to 200; the run uses P = 25 as the window does";
}

nlohmann::json Report_of_P(int P) {
    // P appears twice in a report, as a number and inside the network's name, such as
    // "Quorbel-784:25:10"; both must show the P that was used and not the one typed.
    return {{"P", P}, {"network", "Quorbel-784:" + std::to_string(P) + ":10"}, {"epochs_run", 1}};
}

TEST(BadInput, PTexts) {
    // A text that is no integer gives two lines, the window's message and the runner's note. A
    // whole number outside 1 to 200, such as 0 or 201, gives the note alone.
    const auto not_whole = [](const std::string& text) {
        return Lines({"'" + text + "' is not a valid integer value", P_note(text)});
    };
    // A blank before the number is accepted and one after it is not; EpochTexts shows the same for
    // --epochs. The values 0 and 201 lie just outside the allowed range and 1 is its lower end;
    // the upper end, 200, is tried in PTextLargest.
    const std::vector<Case> cases = {
        {"P abc", {}, {"--P", "abc"}, not_whole("abc"), Corrected, Report_of_P(25)},
        {"P empty", {}, {"--P", ""}, not_whole(""), Corrected, Report_of_P(25)},
        {"P 0", {}, {"--P", "0"}, Lines({P_note("0")}), Corrected, Report_of_P(25)},
        {"P -3", {}, {"--P", "-3"}, Lines({P_note("-3")}), Corrected, Report_of_P(25)},
        {"P 201", {}, {"--P", "201"}, Lines({P_note("201")}), Corrected, Report_of_P(25)},
        {"P 1", {}, {"--P", "1"}, Lines({}), Complete, Report_of_P(1)},
        {"P blank 7", {}, {"--P", " 7"}, Lines({}), Complete, Report_of_P(7)},
        {"P 7 blank", {}, {"--P", "7 "}, not_whole("7 "), Corrected, Report_of_P(25)},
        {"P 7.0", {}, {"--P", "7.0"}, not_whole("7.0"), Corrected, Report_of_P(25)},
    };
    EXPECT_EQ(Run_table(cases), 9);
}

// The largest network: a whole run at P = 200 takes a while, so it is a test of its own.
TEST(BadInput, PTextLargest) {
    EXPECT_EQ(Run_table({{"P 200", {}, {"--P", "200"}, Lines({}), Complete, Report_of_P(200)}}), 1);
}

// Training of 0 or fewer epochs runs until Stop; the runner has no Stop button, so
// the test ends the run once a third epoch has begun, as a closed window would.
void End_in_third_epoch(Headless_window& window) {
    // Label34 is given the number of the epoch as a text. The exception is thrown from inside the
    // window call and goes up through the training, so the run ends as a failure in that stage,
    // with this text in the error box.
    window.On_text = [](Control c, const std::string& text) {
        if (c == Control::Label34 && text == "3") throw std::runtime_error("ended by the test in epoch 3");
    };
}

TEST(BadInput, EpochTexts) {
    // 2147483648 is one more than the largest signed 32-bit number. The two rows with 0 and -5
    // need the hook, since nothing else would end them; reaching a third epoch shows that neither
    // is taken as a number of epochs to run.
    const std::vector<Case> cases = {
        {"epochs 20", {}, {"--epochs", "20"}, Lines({}), Complete, {{"epochs_run", 20}}},
        {"epochs blank 2", {}, {"--epochs", " 2"}, Lines({}), Complete, {{"epochs_run", 2}}},
        {"epochs $2", {}, {"--epochs", "$2"}, Lines({}), Complete, {{"epochs_run", 2}}},
        {"epochs 2 blank", {}, {"--epochs", "2 "}, Refused_lines("--epochs", Whole_number_rule, "2 "), Refused},
        {"epochs empty", {}, {"--epochs", ""}, Refused_lines("--epochs", Whole_number_rule, ""), Refused},
        {"epochs 7.0", {}, {"--epochs", "7.0"}, Refused_lines("--epochs", Whole_number_rule, "7.0"), Refused},
        {"epochs beyond 32 bits", {}, {"--epochs", "2147483648"},
         Refused_lines("--epochs", Whole_number_rule, "2147483648"), Refused},
        {"epochs 0", {}, {"--epochs", "0"}, Lines({"ended by the test in epoch 3."}), Incomplete,
         Failed_in("training"), false, End_in_third_epoch},
        {"epochs -5", {}, {"--epochs", "-5"}, Lines({"ended by the test in epoch 3."}), Incomplete,
         Failed_in("training"), false, End_in_third_epoch},
    };
    EXPECT_EQ(Run_table(cases), 9);
}

// Reads a FIFO to its end on a thread of its own, as a pipe's reader would. Both
// ends are open before the constructor returns, so that no case sees a file
// opened; the reader holds the writing end too until Text(), so that it ends then
// whether or not a writer came.
class Fifo_reader {
public:
    // The reading end is opened first and without blocking, because a blocking open would wait for
    // a writer. The writing end then opens at once, as a reader exists. Blocking is switched on
    // again afterwards: otherwise the first read of the empty FIFO would fail and end the thread's
    // loop.
    explicit Fifo_reader(const fs::path& path)
        : reading_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          door_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {
        ::fcntl(reading_, F_SETFL, ::fcntl(reading_, F_GETFL) & ~O_NONBLOCK);
        // Started last, when both descriptors are open and text_ has been constructed, since the
        // thread uses them right away.
        thread_ = std::thread([this] {
            char buffer[65536];
            // read() returns 0 only when no writing end is open any more. The one held in door_
            // keeps the loop alive between writers until Text() closes it.
            for (ssize_t n; (n = ::read(reading_, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(n));
        });
    }
    // Makes sure the thread is joined even if the test returns early on a failed ASSERT;
    // destroying a std::thread that is still joinable ends the program.
    ~Fifo_reader() { Text(); }
    const std::string& Text() {
        // The steps must keep this order. Closing door_ lets the thread see the end of the data,
        // join() waits until it has stored everything, and only then are the descriptor closed and
        // the text handed out. A second call finds nothing left to do and returns the same text.
        if (door_ >= 0) ::close(door_);
        door_ = -1;
        if (thread_.joinable()) thread_.join();
        if (reading_ >= 0) ::close(reading_);
        reading_ = -1;
        return text_;
    }

private:
    // Members are initialised in the order of their declaration, so reading_ has to stand before
    // door_: opening a FIFO for writing first would wait for a reader that does not exist yet.
    int reading_, door_;
    std::string text_;
    std::thread thread_;
};

// Output paths that are not plain files, in a folder of their own beside the data
// folder: each is taken as a Unix tool takes it. A link is followed and its
// target replaced, a FIFO or a character device is written in place, a folder is
// refused before the run.
TEST(BadInput, OutputPaths) {
    const test_support::Temp_dir outputs;
    const fs::path out = outputs.Path();
    const auto at = [&](const std::string& name) { return (out / name).string(); };
    fs::create_directory(out / "folder");
    test_support::Write_file(out / "old.csv", "old\n");
    // The links hold bare names, which the system resolves from the link's own folder, so they
    // work whatever the working directory of the run is.
    fs::create_symlink("old.csv", out / "link.csv");
    fs::create_symlink("link.csv", out / "link-to-link.json");
    // Its target does not exist yet; the run is expected to create new.csv and to leave the link
    // alone.
    fs::create_symlink("new.csv", out / "dangling.csv");
    fs::create_symlink("folder", out / "link-to-folder");
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    // The reader has to exist before the cases run, because opening a FIFO for writing waits until
    // someone reads it.
    Fifo_reader reader(out / "fifo");
    // A device node of its own, the null device's numbers, where the file system allows one.
    bool device = ::mknod(at("null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    if (device) {
        // Creating the node is not enough: on a file system mounted without device support it
        // exists but cannot be opened, and then the row is left out.
        const int fd = ::open(at("null").c_str(), O_WRONLY);
        device = fd >= 0;
        if (fd >= 0) ::close(fd);
    }
    // A socket passes every check before the run, but no file can be written in its place.
    const auto socket_at = [&](const std::string& name) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = at(name);
        // The path of a Unix socket has a small fixed size. The strict comparison leaves room for
        // the terminating zero, which the zero-initialised address already holds.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::copy(path.begin(), path.end(), address.sun_path);
        // bind() is what creates the socket's entry in the folder, and the entry stays after the
        // descriptor is closed.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    socket_at("socket.csv");
    socket_at("socket.json");
    fs::create_directory(out / "locked");
    const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    // The run with fewer rights must be able to pass through this folder to reach "locked".
    // Otherwise the message would name the wrong obstacle.
    fs::permissions(out, open_to_all);
    fs::permissions(out / "locked", open_to_all);  // nobody but its owner may write there
    // The two output kinds begin with their own sentence and share the rest, which names the path
    // and the reason.
    const auto not_written = [&](const std::string& what, const std::string& name) {
        return what + " Cannot write file \"" + at(name) + "\". It is neither a file nor a device";
    };
    const auto written = [](const std::string& path) { return Lines({"predictions written to " + path}); };
    // A folder is found out before the run starts, so these rows have status Incomplete and no
    // report, whereas an output to a socket fails after the run has completed and reported.
    const auto refused = [](const std::string& path) {
        return Lines({"quorbel-run: cannot write \"" + path + "\": it is a folder"});
    };

    // The rows share their targets and their order matters. The first writes predictions to
    // old.csv through link.csv, and the third saves a network to the same file through two links,
    // so at the end old.csv must hold the network.
    std::vector<Case> cases = {
        {"predictions through a link", {}, {"--predictions", at("link.csv")}, written(at("link.csv")), Complete},
        {"predictions through a link to a file not there yet", {}, {"--predictions", at("dangling.csv")},
         written(at("dangling.csv")), Complete},
        {"network saved through a link to a link", {}, {"--save-network", at("link-to-link.json")},
         Lines({"network saved to " + at("link-to-link.json")}), Complete},
        {"predictions into a FIFO", {}, {"--predictions", at("fifo")}, written(at("fifo")), Complete},
        {"predictions to a folder", {}, {"--predictions", at("folder")}, refused(at("folder")), Incomplete},
        {"network saved to a link to a folder", {}, {"--save-network", at("link-to-folder")},
         refused(at("link-to-folder")), Incomplete},
        {"predictions into a folder that is not writable", {}, {"--predictions", at("locked/p.csv")},
         Lines({"quorbel-run: cannot write \"" + at("locked/p.csv") + "\": the folder \"" + at("locked") +
                "\" cannot be written (Permission denied)"}),
         Incomplete, {}, true},
        // The run goes on and reports; the status says a file is missing.
        {"network saved to a socket", {}, {"--save-network", at("socket.json")},
         Lines({not_written("The network was not saved.", "socket.json")}), File_not_written, {{"epochs_run", 1}}},
        {"predictions to a socket", {}, {"--predictions", at("socket.csv")},
         Lines({not_written("The predictions were not written.", "socket.csv")}), File_not_written,
         {{"epochs_run", 1}}},
    };
    if (device)
        cases.push_back({"predictions to a character device", {}, {"--predictions", at("null")}, written(at("null")),
                         Complete});
    else
        std::cout << "the character-device row is skipped: this file system makes no usable device node\n";
    // The number of rows depends on whether the device node could be used, so the returned count
    // is not compared.
    Run_table(cases);

    // The column heads and the start of the first row, whose test image has the label 7. What
    // follows depends on the network, so just this much is compared.
    const std::string predictions = "image,label,Algorithm-3\n1,7,";
    // Text() closes the reader's own writing end and waits for the thread, so the comparison sees
    // all that the run wrote.
    EXPECT_EQ(reader.Text().substr(0, predictions.size()), predictions);
    for (const char* link : {"link.csv", "link-to-link.json", "dangling.csv", "link-to-folder"})
        EXPECT_TRUE(fs::is_symlink(out / link)) << link << " is still a link";
    // new.csv did not exist before; finding predictions in it shows that the dangling link was
    // followed and its target created.
    EXPECT_EQ(Read_file(out / "new.csv").substr(0, predictions.size()), predictions);
    // The link to a link ends at old.csv: the saved network replaced the predictions there.
    EXPECT_NO_THROW(Network_from_text(Read_file(out / "old.csv"), "old.csv"));
    EXPECT_TRUE(fs::is_fifo(out / "fifo"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(out / "null"));
    }
    EXPECT_TRUE(fs::is_empty(out / "folder"));
    // The refused file p.csv must not have been started, not even as an empty or temporary file.
    EXPECT_TRUE(fs::is_empty(out / "locked"));
    EXPECT_TRUE(fs::is_socket(out / "socket.csv") && fs::is_socket(out / "socket.json"));
    std::vector<std::string> left;
    // Directory entries come in no fixed order, so both lists are sorted before they are compared.
    for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"dangling.csv", "fifo",     "folder",     "link-to-folder", "link-to-link.json",
                                         "link.csv",     "locked",   "new.csv",    "old.csv",        "socket.csv",
                                         "socket.json"};
    // The node belongs to the expected names only where it could be made, so the list is sorted
    // again after it is added.
    if (device) expected.push_back("null");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "no temporary file is left, none put in a link's place";
}

// An open file named through /proc/self/fd, as /dev/stdout names standard output:
// a pipe takes the bytes, and a file gets them at its end, still the file that
// the descriptor names, not a new one put in its place.
TEST(BadInput, OutputsNamedAsOpenFiles) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The text is far smaller than a pipe's buffer, so the write finishes although nobody is
    // reading yet.
    Write_file_atomically("/proc/self/fd/" + std::to_string(ends[1]), "through a pipe\n");
    ::close(ends[1]);
    char buffer[64] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(ends[0], buffer, sizeof buffer))), "through a pipe\n");
    ::close(ends[0]);

    const test_support::Temp_dir dir;
    const fs::path file = dir.Path() / "stdout.txt";
    // The descriptor stays open while the file is written by its /proc name, just as standard
    // output redirected to a file would be.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "before\n", 7), 7);
    // The inode is noted before the write. Putting a new file in place of the old one would give
    // the name another inode, while the descriptor would still refer to the old file.
    struct stat before {};
    ::fstat(fd, &before);
    Write_file_atomically("/proc/self/fd/" + std::to_string(fd), "after\n");
    struct stat after {};
    ::stat(file.c_str(), &after);
    ::close(fd);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file the descriptor names is the one written";
    // "after" stands behind "before", so the earlier output was neither cut off nor overwritten.
    EXPECT_EQ(Read_file(file), "before\nafter\n");
}

// quorbel-tpattern -o takes its path as the runner takes its own: a NAME.tmp of
// the user's is never touched, a link is followed, a folder refused.
TEST(BadInput, TPatternToolOutputPaths) {
    const test_support::Temp_dir dir;
    const fs::path out = dir.Path();
    const std::string table = T_pattern_text(Make_T_pattern(T_pattern_order::Identity));
    // NAME.tmp is an obvious name for a temporary file. This one exists before the tool writes
    // Mine.VM and must come through with its contents intact.
    test_support::Write_file(out / "Mine.VM.tmp", "the user's own\n");
    test_support::Write_file(out / "target.VM", "old\n");
    fs::create_symlink("target.VM", out / "Link.VM");
    fs::create_directory(out / "Folder.VM");
    struct Row {
        const char* name;
        std::string path;
        int status;
        std::string err;
    };
    // The successful rows must print nothing on stderr. The refused row must give exactly one line
    // that names the path and the reason.
    const Row rows[] = {
        {"beside a NAME.tmp of the user's", (out / "Mine.VM").string(), 0, ""},
        {"through a link", (out / "Link.VM").string(), 0, ""},
        {"a folder", (out / "Folder.VM").string(), 1,
         "quorbel-tpattern: Cannot write file \"" + (out / "Folder.VM").string() + "\". It is a folder\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Paths stand in single quotes for the shell, so they must not contain one themselves.
        // stderr goes to a file in the same folder, read after each row.
        const std::string command = std::string("'") + QUORBEL_TPATTERN_BINARY + "' identity -o '" + row.path + "' 2>'" +
                                    (out / "err").string() + "'";
        // system() returns a wait status, not the exit code, so it is checked and decoded before
        // the comparison.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), row.status);
        EXPECT_EQ(Read_file(out / "err"), row.err);
        // Removed after each row, so that it does not turn up in the listing at the end.
        fs::remove(out / "err");
    }
    EXPECT_EQ(Read_file(out / "Mine.VM"), table);
    EXPECT_EQ(Read_file(out / "Mine.VM.tmp"), "the user's own\n");
    EXPECT_TRUE(fs::is_symlink(out / "Link.VM"));
    // The table is found in the link's target, and Link.VM is still a link, so it was followed and
    // not replaced.
    EXPECT_EQ(Read_file(out / "target.VM"), table);
    EXPECT_TRUE(fs::is_empty(out / "Folder.VM"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Folder.VM", "Link.VM", "Mine.VM", "Mine.VM.tmp", "target.VM"}));
}

// Network files beside the data folder: one saved by a quick run, and copies of
// it damaged or edited. Made once; the cases only read them.
class Network_files {
public:
    Network_files() {
        const test_support::Linked_mnist_folder data;
        std::ostringstream out, err;
        // The network is made by the runner itself, with P = 2, seed 1 and one epoch. The last row
        // of NetworkFiles expects these same values back from the loaded file.
        const int status = runner::Runner_main({"--workdir", data.Path().string(), "--no-pause", "--seed", "1", "--P",
                                                "2", "--epochs", "1", "--algorithms", "3", "--save-network", Path("valid")},
                                               out, err, false);
        // Without a valid file none of the cases would mean anything, so the exception stops the
        // test here, with the run's own messages as the reason.
        if (status != 0) throw std::runtime_error("the network was not saved: " + err.str());
        valid_ = Read_file(Path("valid"));
    }
    std::string Path(const std::string& name) const { return (dir_.Path() / (name + ".json")).string(); }
    const std::string& Valid() const { return valid_; }
    // Writes `text` as the file `name`; returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        test_support::Write_file(Path(name), text);
        return Path(name);
    }
    std::string Edited(const std::string& name, const std::function<void(nlohmann::json&)>& edit) const {
        // Each edit starts from a fresh copy of the valid network, so edits do not add up and a
        // file has just the one fault its case is about.
        nlohmann::json j = nlohmann::json::parse(valid_);
        edit(j);
        return Write(name, j.dump(1));
    }

private:
    test_support::Temp_dir dir_;
    std::string valid_;
};

TEST(BadInput, NetworkFiles) {
    const Network_files files;
    const std::string& valid = files.Valid();
    const auto load = [](const std::string& path) { return Args{"--load-network", path}; };
    const auto source = [](const std::string& path) { return "The network file \"" + path + "\""; };
    // Works out the message expected for an edited file by reading and installing it with the
    // program's own functions, since the new fingerprint is not known beforehand. The case then
    // requires the runner to show exactly this text.
    const auto changed = [&](const std::string& path, const char* what, const char* print) {
        // The fingerprint the edited values give, as the program reports it.
        const std::string message = [&] {
            Network_file n = Network_from_text(Read_file(path), source(path));
            const auto s = Make_network_state();
            try {
                // Install_network is expected to throw. If it does not, the text becomes
                // "installed", which has no fingerprint in it, and the two checks below fail and
                // print it.
                Install_network(n, *s, source(path));
            } catch (const Quorbel_error& error) {
                return std::string(error.what());
            }
            return std::string("installed");
        }();
        // Makes sure that the refusal is about the intended part. Without this an unrelated error
        // would be compared with itself in the case and pass.
        EXPECT_NE(message.find(std::string("the fingerprint of ") + what), std::string::npos) << message;
        EXPECT_NE(message.find(std::string(", not the file's ") + print), std::string::npos) << message;
        return message;
    };
    // No file is written under this path; it is the one the first row cannot open.
    const std::string missing = files.Path("missing");
    const std::string empty = files.Write("empty", "");
    const std::string folder = files.Path("folder");
    fs::create_directory(folder);
    // Without its last 40 bytes the text breaks off before the JSON is complete; the same length
    // is used for the number of bytes in the expected message.
    const std::string cut = files.Write("cut", valid.substr(0, valid.size() - 40));
    const std::string not_json = files.Write("not-json", "P=25 r=1.885\n");
    const std::string newer = files.Edited("newer", [](nlohmann::json& j) { j["version"] = 3; });
    // Flips the lowest bit of one number, for example 11 to 10. The result is still within 1 to
    // 28, so no range check catches it and it is left to the fingerprint.
    const std::string pair_edited = files.Edited("pair", [](nlohmann::json& j) {
        j["tpattern_pairs"][300][1] = j["tpattern_pairs"][300][1].get<int>() ^ 1;
    });
    // 64 hexadecimal digits are the right form for a SHA-256, so the entry is well formed and
    // merely does not match. This gives a note and not a refusal.
    const std::string other_data = files.Edited("other-data", [](nlohmann::json& j) {
        j["training_files"]["train-labels.idx1-ubyte"] = std::string(64, 'a');
    });
    // Turns the file into what version 1 would hold: both members that it lacks are taken out,
    // besides changing the number.
    const std::string first_version = files.Edited("version-1", [](nlohmann::json& j) {
        j["version"] = 1;
        j["fingerprints"].erase("tpattern");
        j.erase("arithmetic");  // version 1 has none: x87
    });
    const std::string unknown_arithmetic =
        files.Edited("unknown-arithmetic", [](nlohmann::json& j) { j["arithmetic"] = "posit"; });
    const std::string p0 = files.Edited("p0", [](nlohmann::json& j) { j["P"] = 0; });
    const std::string p201 = files.Edited("p201", [](nlohmann::json& j) { j["P"] = 201; });
    // The smallest kind of damage: r is still a valid number, so the file can be refused only
    // because W1 computed from it has another fingerprint.
    const std::string r_edited = files.Edited("r", [](nlohmann::json& j) { j["r"] = 1.8851; });
    const std::string fh_edited = files.Edited("fh", [](nlohmann::json& j) { j["Hidden_max"][1] = 400.5; });
    const std::string w2_edited = files.Edited("w2", [](nlohmann::json& j) { j["W2"][0][0] = 0.25; });
    // Here the values are right and the stored fingerprint is wrong. The message has the same
    // form, because the program cannot tell which of the two was changed.
    const std::string print_edited =
        files.Edited("print", [](nlohmann::json& j) { j["fingerprints"]["w1"] = "0123456789abcdef"; });
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Written as text and not through Edited. The nesting is far past the limit of 64, and the
    // program must refuse it with a message instead of running out of stack.
    const std::string deep = files.Write("deep", "{\"format\": \"quorbel-network\", \"version\": 1, \"P\": " +
                                                     nested(90000) + "}");
    // 63 lists inside the file's own object make a depth of exactly 64, which is still allowed.
    // The refusal must therefore come from P not being a whole number.
    const std::string at_limit = files.Edited("at-limit", [&](nlohmann::json& j) {
        j["P"] = nlohmann::json::parse(nested(63));
    });
    // The message must cut such a name short: an opening quote and 36 letters are shown, 37
    // characters in all, the same length as the 37 brackets shown for the nested P.
    const std::string long_name = files.Edited("long-member", [](nlohmann::json& j) {
        j[std::string(100000, 'm')] = 1;
    });
    // The same file under a relative path. The runner must resolve it from the directory in which
    // it was started, or it would not notice that both options name one file.
    const std::string valid_from_here = fs::relative(files.Path("valid"), fs::current_path()).string();
    // These messages are worked out before the table is built, since its rows compare with them
    // word for word.
    const std::string w1_message = changed(r_edited, "W1", "w1");
    const std::string fh_message = changed(fh_edited, "the fh parameters", "fh");
    const std::string w2_message = changed(w2_edited, "W2", "w2");
    const std::string print_message = changed(print_edited, "W1", "w1 0123456789abcdef");

    // Rows for a refused file list no report keys, so Run_table also checks that nothing was
    // printed on stdout. In the last row epochs_run and seed come from the file, as nothing is
    // trained. The status written as 2 is that of a refused command line.
    const std::vector<Case> cases = {
        {"network file missing", {}, load(missing),
         Lines({"Cannot open the network file \"" + missing + "\". No such file or directory"}), Incomplete},
        {"network file empty", {}, load(empty), Lines({source(empty) + " is empty"}), Incomplete},
        {"network file a folder", {}, load(folder), Lines({source(folder) + " is a folder, not a file"}), Incomplete},
        {"network file cut short, predictions asked for", {}, Args{"--load-network", cut, "--predictions", files.Path("predictions")},
         Lines({source(cut) + " is cut short: its JSON ends after " + std::to_string(valid.size() - 40) +
                " bytes, before it is complete"}),
         Incomplete},
        {"network file not JSON", {}, load(not_json),
         Lines({source(not_json) + " is not JSON: byte 1 is where it stops being JSON"}), Incomplete},
        {"network file of a newer version", {}, load(newer),
         Lines({source(newer) + " has version 3, newer than the version 2 that this program reads"}), Incomplete},
        {"network file with one bit of a pair edited", {}, load(pair_edited),
         Lines({changed(pair_edited, "the T-pattern's pairs", "tpattern")}), Incomplete},
        {"network file trained on other data", {}, load(other_data),
         [&](const Data_folder&) {
             return std::vector<std::string>{"quorbel-run: the network in \"" + other_data + "\" was trained on other "
                                             "data: the SHA-256 of its training_files are not those of "
                                             "Mnist/train-images.idx3-ubyte and Mnist/train-labels.idx1-ubyte here; it "
                                             "was tested all the same"};
         },
         Complete,
         {{"P", 2}, {"/provenance/network_file/training_files_match", false}}},
        {"network file of version 1", {}, load(first_version),
         Lines({source(first_version) + " is of version 1, which has no fingerprint of the T-pattern's pairs: they "
                "are used unchecked"}),
         Complete, {{"P", 2}, {"epochs_run", 1}}},
        {"network file nested 90000 deep", {}, load(deep),
         Lines({source(deep) + " nests its values more than 64 deep, beyond the limit of this program (a network "
                "file nests 3 deep)"}),
         Incomplete},
        {"network file with a list nested 64 deep for P", {}, load(at_limit),
         Lines({source(at_limit) + ": P is " + std::string(37, '[') + "...; it must be a whole number, 1 to 200"}),
         Incomplete},
        {"network file with a member of a name 100000 long", {}, load(long_name),
         Lines({source(long_name) + " has a member this version does not have: \"" + std::string(36, 'm') + "..."}),
         Incomplete},
        {"network file of an unknown arithmetic", {}, load(unknown_arithmetic),
         Lines({source(unknown_arithmetic) +
                ": arithmetic is \"posit\"; it must be x87, double or float, and this program knows no other"}),
         Incomplete},
        {"arithmetic given beside a network file", {}, Args{"--load-network", files.Path("valid"), "--arithmetic", "float"},
         Lines({"quorbel-run: --arithmetic cannot be given with --load-network: the network file holds what it sets",
                "Try 'quorbel-run --help'."}),
         2},
        {"network file with P 0", {}, load(p0), Lines({source(p0) + ": P is 0; it must be 1 to 200"}), Incomplete},
        {"network file with P 201", {}, load(p201), Lines({source(p201) + ": P is 201; it must be 1 to 200"}),
         Incomplete},
        {"network file with r edited", {}, load(r_edited), Lines({w1_message}), Incomplete},
        {"network file with fh edited", {}, load(fh_edited), Lines({fh_message}), Incomplete},
        {"network file with W2 edited", {}, load(w2_edited), Lines({w2_message}), Incomplete},
        {"network file with its w1 fingerprint edited", {}, load(print_edited), Lines({print_message}), Incomplete},
        {"network file with P given too", {}, Args{"--load-network", files.Path("valid"), "--P", "3"},
         Lines({"quorbel-run: --P cannot be given with --load-network: the network file holds what it sets",
                "Try 'quorbel-run --help'."}),
         2},
        {"curve asked for beside a network file", {}, Args{"--load-network", files.Path("valid"), "--curve"},
         Lines({"quorbel-run: --curve cannot be given with --load-network: a loaded network is not trained",
                "Try 'quorbel-run --help'."}),
         2},
        // Named from where the command was given, not from the data folder.
        {"predictions written over the network file loaded", {},
         Args{"--load-network", files.Path("valid"), "--predictions", valid_from_here},
         Lines({"quorbel-run: --load-network \"" + files.Path("valid") + "\" and --predictions \"" + valid_from_here +
                    "\" name the same file; give each its own",
                "Try 'quorbel-run --help'."}),
         2},
        {"network file saved into a folder that is not there", {},
         Args{"--save-network", files.Path("absent/net")},
         Lines({"quorbel-run: cannot write \"" + files.Path("absent/net") + "\": the folder \"" +
                fs::path(files.Path("absent/net")).parent_path().string() + "\" does not exist"}),
         Incomplete},
        {"the valid network file", {}, load(files.Path("valid")), Lines({}), Complete,
         {{"P", 2}, {"epochs_run", 1}, {"seed", 1}, {"network", "Quorbel-784:2:10"}}},
    };
    EXPECT_EQ(Run_table(cases), 25);
    // The row with the file cut short asks for predictions at this path, so it must still not
    // exist.
    EXPECT_FALSE(fs::exists(files.Path("predictions"))) << "a refused network writes no predictions";
    // This also covers the row that names the valid file as its own output for predictions: the
    // refusal has to come before anything is written.
    EXPECT_EQ(Read_file(files.Path("valid")), valid) << "a loaded network file is only read";
}

}  // namespace
