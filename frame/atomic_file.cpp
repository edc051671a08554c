#include "frame/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/quorbel_error.h"

namespace {

[[noreturn]] void Fail(const std::string& path, int reason) {
    throw Quorbel_error("Cannot write file \"" + path + "\". " + std::strerror(reason));
}

}  // namespace

void Write_file_atomically(const std::string& path, std::string_view bytes) {
    std::string temporary_name = path + ".tmp-XXXXXX";
    std::vector<char> name(temporary_name.begin(), temporary_name.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) Fail(path, errno);
    temporary_name = name.data();

    // mkstemp makes the file private; the finished file gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int reason = 0;
    if (::fchmod(fd, 0666 & ~mask) != 0) reason = errno;
    for (std::size_t written = 0; reason == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) reason = n < 0 ? errno : EIO;
        else written += static_cast<std::size_t>(n);
    }
    if (reason == 0 && ::fsync(fd) != 0) reason = errno;
    if (::close(fd) != 0 && reason == 0) reason = errno;
    if (reason == 0 && std::rename(temporary_name.c_str(), path.c_str()) != 0) reason = errno;
    if (reason != 0) {
        ::unlink(temporary_name.c_str());
        Fail(path, reason);
    }
}
