#include "net/TTcpListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TTcpListener::TTcpListener(uint16_t preferred) {
    if (!Listen(preferred) && preferred != 0)
        Listen(0);
}

TTcpListener::~TTcpListener() {
    if (Fd >= 0)
        close(Fd);
}

bool TTcpListener::Listen(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof at;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        close(fd);
        return false;
    }
    Fd = fd;
    BoundPort = ntohs(at.sin_port);
    return true;
}

int TTcpListener::Accept() {
    if (Fd < 0)
        return -1;
    return accept4(Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}
