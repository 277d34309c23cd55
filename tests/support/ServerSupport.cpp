/*
 * Socket and file-attribute helpers for tests that run real servers on loopback. One picks a port,
 * one checks that a server accepts a connection and sends an expected greeting, and one grants a
 * user access to a directory through ACL extended attributes. Each returns 0 or false when a
 * system call fails.
 */
#include "ServerSupport.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ServerSupport {

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port is left zero, so bind lets the kernel choose one, which getsockname then reads
    // back; the result is 0 if either call fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool greets(int port, QByteArrayView banner) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // With an empty banner a successful connect is enough. Otherwise exactly banner.size() bytes
    // must arrive and equal it: for "SSH-2.0-" the loop reads until 8 bytes come, the peer closes,
    // or a wait passes 3 seconds with nothing.
    if (ok && !banner.isEmpty()) {
        QByteArray first(banner.size(), '\0');
        qsizetype got = 0;
        pollfd readable{fd, POLLIN, 0};
        while (got < first.size() && ::poll(&readable, 1, 3000) == 1) {
            const ssize_t n = ::recv(fd, first.data() + got, size_t(first.size() - got), 0);
            if (n <= 0)
                break;
            got += n;
        }
        ok = got == first.size() && first == banner;
    }
    ::close(fd);
    return ok;
}

bool grantAccess(const QString& dir, uid_t uid) {
    struct Entry {
        quint16 tag;
        quint16 perm;
        quint32 id;
    };
    constexpr quint32 undefined = 0xFFFFFFFF;
    const Entry entries[] = {{0x01, 7, undefined},
                             {0x02, 7, quint32(uid)},
                             {0x04, 5, undefined},
                             {0x10, 7, undefined},
                             {0x20, 5, undefined}};
    // The value is a little-endian version word followed by one 8-byte entry (tag, permissions,
    // id) per row; only the second row carries the given uid.
    QByteArray acl;
    const quint32 version = qToLittleEndian(quint32(2));
    acl.append(reinterpret_cast<const char*>(&version), 4);
    for (const Entry& e : entries) {
        const quint16 tag = qToLittleEndian(e.tag);
        const quint16 perm = qToLittleEndian(e.perm);
        const quint32 id = qToLittleEndian(e.id);
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    }
    const QByteArray path = QFile::encodeName(dir);
    // The same list is set as both the access and the default ACL, so entries created later in the
    // directory inherit it; if the first call fails, the second is skipped.
    return ::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) ==
               0 &&
           ::setxattr(path.constData(), "system.posix_acl_default", acl.constData(), size_t(acl.size()), 0) ==
               0;
}

} // namespace ServerSupport
