#include "TcpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace pgtest {
namespace {

struct Pair {
    int client = -1;
    int server = -1;
};

int ConnectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

void Close(Pair& p) {
    if (p.client >= 0) {
        ::shutdown(p.client, SHUT_RDWR);
        ::close(p.client);
    }
    if (p.server >= 0) {
        ::shutdown(p.server, SHUT_RDWR);
        ::close(p.server);
    }
    p = Pair();
}

} // namespace

CTcpProxy::CTcpProxy(int targetPort) : m_target(targetPort) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listen, 64);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Loop(); });
}

CTcpProxy::~CTcpProxy() {
    m_stop = true;
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void CTcpProxy::CutAfterClientBytes(long long bytes) {
    m_cutAfter = bytes;
    (void)::write(m_wake[1], "x", 1);
}

void CTcpProxy::Stall() {
    m_stalled = true;
    (void)::write(m_wake[1], "x", 1);
}

void CTcpProxy::Heal() {
    m_stalled = false;
    m_cutAfter = -1;
    m_cut = false;
    m_refuse = false;
    (void)::write(m_wake[1], "x", 1);
}

void CTcpProxy::Loop() {
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stop) {
        if (m_cutAfter.load() == 0) {
            // Told before the client can see it.
            m_cut = true;
            m_refuse = true;
            for (Pair& p : pairs)
                Close(p);
            pairs.clear();
            m_cutAfter = -1;
        }
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        const bool stalled = m_stalled.load();
        for (const Pair& p : pairs) {
            fds.push_back({p.client, static_cast<short>(stalled ? 0 : POLLIN), 0});
            fds.push_back({p.server, static_cast<short>(stalled ? 0 : POLLIN), 0});
        }
        if (::poll(fds.data(), fds.size(), 200) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            (void)::read(m_wake[0], buffer, sizeof buffer);
        if (fds[1].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c >= 0) {
                if (m_refuse.load()) {
                    ::close(c);
                } else {
                    const int s = ConnectTo(m_target);
                    if (s < 0)
                        ::close(c);
                    else
                        pairs.push_back({c, s});
                }
            }
        }
        if (stalled)
            continue;
        // The pairs polled above (one accepted since has no entry in fds yet).
        const size_t polled = (fds.size() - 2) / 2;
        for (size_t i = 0; i < polled && i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            for (int side = 0; side < 2 && p.client >= 0; ++side) {
                const pollfd& f = fds[2 + 2 * i + static_cast<size_t>(side)];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? p.client : p.server;
                const int to = side == 0 ? p.server : p.client;
                long long n = ::read(from, buffer, sizeof buffer);
                if (n <= 0) {
                    Close(p);
                    break;
                }
                if (side == 0) {
                    const long long budget = m_cutAfter.load();
                    if (budget > 0) {
                        if (n >= budget) {
                            // Forward up to the budget, then cut everything.
                            (void)::write(to, buffer, static_cast<size_t>(budget));
                            m_cutAfter = 0;
                            break;
                        }
                        m_cutAfter = budget - n;
                    }
                }
                long long sent = 0;
                while (sent < n) {
                    const ssize_t w = ::write(to, buffer + sent, static_cast<size_t>(n - sent));
                    if (w <= 0)
                        break;
                    sent += w;
                }
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (Pair& p : pairs)
        Close(p);
}

} // namespace pgtest
