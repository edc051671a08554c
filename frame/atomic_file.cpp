#include "frame/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // Windows hands no descriptors to the programs it starts
#endif
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/quorbel_error.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw Quorbel_error("Cannot write file \"" + path + "\". " + reason);
}
[[noreturn]] void Fail(const std::string& path, int reason) { Fail(path, std::strerror(reason)); }

// The file a chain of symbolic links ends at; `path` itself when it is no link. A
// link whose target is not there yet gives that target, which is then made. The
// chain stops at a name in /proc, whose links name open files, not paths.
std::string Link_target(const std::string& path) {
#ifdef _WIN32
    return path;  // the C library of Windows follows no links of its own
#else
    std::string target = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (target.rfind("/proc/", 0) == 0) return target;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        if (links == 40) Fail(path, ELOOP);
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
        if (n < 0) Fail(path, errno);
        const std::string next(text.data(), static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        target = next.front() == '/' || slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
    }
#endif
}

void Write_all(int fd, std::string_view bytes, int& reason) {
    for (std::size_t written = 0; reason == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) reason = n < 0 ? errno : EIO;
        else written += static_cast<std::size_t>(n);
    }
}

// A device or a FIFO takes the bytes as they come: there is nothing to replace.
// An open file named through /proc (/dev/stdout, /dev/fd/N) is written where it
// is, at its end: replacing it would part it from the descriptor it names.
void Write_in_place(const std::string& path, std::string_view bytes, int flags = 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0) Fail(path, errno);
    int reason = 0;
    Write_all(fd, bytes, reason);
    if (::close(fd) != 0 && reason == 0) reason = errno;
    if (reason != 0) Fail(path, reason);
}

#ifdef _WIN32
// Windows has neither fchmod nor fsync, and its rename never replaces a file:
// its own calls do the same.
int Give_new_file_mode(int) { return 0; }
int Flush_to_disk(int fd) { return ::_commit(fd); }
int Replace_file(const std::string& from, const std::string& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    switch (::GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: errno = EACCES; break;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND: errno = ENOENT; break;
        default: errno = EIO;
    }
    return -1;
}
#else
// mkstemp makes the file private; the finished file gets the mode any new file would.
int Give_new_file_mode(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, 0666 & ~mask);
}
int Flush_to_disk(int fd) { return ::fsync(fd); }
int Replace_file(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }
#endif

}  // namespace

void Write_file_atomically(const std::string& path, std::string_view bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {  // through every link
        if (S_ISDIR(info.st_mode)) Fail(path, "It is a folder");
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return Write_in_place(path, bytes);
        if (!S_ISREG(info.st_mode)) Fail(path, "It is neither a file nor a device");
    }
    const std::string target = Link_target(path);
    if (target.rfind("/proc/", 0) == 0) return Write_in_place(path, bytes, O_APPEND);

    std::string temporary_name = target + ".tmp-XXXXXX";
    std::vector<char> name(temporary_name.begin(), temporary_name.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) Fail(path, errno);
    temporary_name = name.data();

    int reason = 0;
    if (Give_new_file_mode(fd) != 0) reason = errno;
    Write_all(fd, bytes, reason);
    if (reason == 0 && Flush_to_disk(fd) != 0) reason = errno;
    if (::close(fd) != 0 && reason == 0) reason = errno;
    if (reason == 0 && Replace_file(temporary_name, target) != 0) reason = errno;
    if (reason != 0) {
        ::unlink(temporary_name.c_str());
        Fail(path, reason);
    }
}
