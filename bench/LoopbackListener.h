#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP socket that listens on the loopback address, at a port the system picks: for the
// benchmarks' own small servers.
class LoopbackListener
{
public:
    // The listening socket, or -1; `address` gets where it listens.
    static int open(int backlog, sockaddr_in *address)
    {
        *address = sockaddr_in{};
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof *address;
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(address), sizeof *address) == 0 &&
            listen(fd, backlog) == 0 && getsockname(fd, reinterpret_cast<sockaddr *>(address), &length) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }
};
