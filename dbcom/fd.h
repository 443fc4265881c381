// A move-only owner of one file descriptor (socket, file or pipe). It closes
// in its destructor and never throws; close is not retried on EINTR, as the
// descriptor is gone either way on Linux.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace dbcom {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o)
            reset(o.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        int old = std::exchange(fd_, fd);
        if (old >= 0 && ::close(old) != 0)
            std::perror("close");
    }

private:
    int fd_ = -1;
};

}  // namespace dbcom
