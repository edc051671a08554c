/*
 * Tries the exported C on the host's own compiler and turns the outcome into text or an exception.
 * Checked_before_writing takes a path from System_c_compiler and hands it to Compile_problem,
 * whose empty result means success. Compile_problem puts both texts in a temporary folder, runs
 * the compiler as a child process and reads its messages back from a file there. On Windows the
 * three functions are stubs that start nothing.
 */
#include "app/export/compile_check.h"

#include "frame/quorbel_error.h"

#ifdef _WIN32

// The check starts the compiler the POSIX way; on Windows the C is written unchecked, and says so.
std::optional<std::string> System_c_compiler() { return std::nullopt; }

std::string Checked_before_writing(const Exported_c&, const std::string&) {
    return "; not compiled, since the check of the C needs a POSIX system";
}

// An empty result would mean that the C compiled, so the stub has to return a text.
std::optional<std::string> Compile_problem(const Exported_c&, const std::string&) {
    return "the check of the C needs a POSIX system";
}

#else

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

// Every folder is tried for cc before any is tried for gcc, so a cc late in PATH wins over an
// earlier gcc.
std::optional<std::string> System_c_compiler() {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    for (const char* name : {"cc", "gcc"}) {
        // The <= lets an empty last entry count: "/a:" has size 3, the second pass starts at 3,
        // and the empty folder becomes "./cc". An unset PATH likewise gives one pass over the
        // current folder.
        for (std::size_t start = 0; start <= folders.size();) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string folder = folders.substr(start, end - start);
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
            // X_OK also succeeds on a folder that can be searched, hence the directory test.
            if (!fs::is_directory(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return std::nullopt;
}

namespace {

// A folder that is gone, with what it holds, when it goes out of scope.
class Scratch_folder {
public:
    Scratch_folder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorbel-export-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy.
        if (!::mkdtemp(name.data()))
            throw Quorbel_error("quorbel-export: no temporary folder for the check of the C (" + pattern + ")");
        path_ = name.data();
    }
    ~Scratch_folder() {
        // With an error_code a failed removal is ignored rather than thrown out of a destructor.
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing while the stream can still be tested catches a failed open as well as a full disk.
    if (!out.flush()) throw Quorbel_error("quorbel-export: the C cannot be written for its check to " + path.string());
}

}  // namespace

std::string Checked_before_writing(const Exported_c& c, const std::string& network_file) {
    const std::optional<std::string> compiler = System_c_compiler();
    if (!compiler) return "; not compiled, since no C compiler (cc or gcc) is on PATH";
    if (const auto problem = Compile_problem(c, *compiler))
        throw Quorbel_error("quorbel-export: the C made from \"" + network_file + "\" does not compile with " +
                            *compiler + ", so nothing was written: " + *problem);
    return "; they compile with " + *compiler;
}

std::optional<std::string> Compile_problem(const Exported_c& c, const std::string& compiler) {
    const Scratch_folder scratch;
    Write(scratch.Path() / Exported_header_name, c.Header);
    Write(scratch.Path() / Exported_source_name, c.Source);
    const std::string source = (scratch.Path() / Exported_source_name).string();
    const std::string messages = (scratch.Path() / "messages").string();
    std::vector<std::string> args = {compiler, "-std=c99", "-pedantic-errors", "-fsyntax-only", source};
    std::vector<char*> argv;
    // These pointers refer into args, which must stay unchanged until the child has called execv.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) throw Quorbel_error("quorbel-export: the C compiler cannot be started for the check");
    // The child leaves only through execv or _exit, so it never runs the destructor that would
    // delete the parent's scratch folder.
    if (child == 0) {
        const int fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR means wait again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    std::ifstream in(messages);
    std::string first;
    for (std::string line; first.empty() && std::getline(in, line);)
        if (line.find("error") != std::string::npos) first = line;
    if (first.empty())
        first = WIFEXITED(status) ? "it ended with status " + std::to_string(WEXITSTATUS(status)) : "it was killed";
    // The scratch folder's name means nothing to the user; the file's does.
    const std::string folder = scratch.Path().string() + "/";
    for (std::size_t at; (at = first.find(folder)) != std::string::npos;) first.erase(at, folder.size());
    return first;
}

#endif
