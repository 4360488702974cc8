#pragma once
// A TCP proxy on 127.0.0.1 in front of a server port, for the chaos tests: it forwards both ways
// until it is told to cut every connection (after some bytes from the client, or now) or to stall
// (keep the connections open and forward nothing more).
//
// Thread ownership: the proxy forwards on a thread of its own; the test's thread calls the rest.
#include <atomic>
#include <thread>

namespace pgtest {

class CTcpProxy {
public:
    explicit CTcpProxy(int targetPort);
    ~CTcpProxy();
    CTcpProxy(const CTcpProxy&) = delete;
    CTcpProxy& operator=(const CTcpProxy&) = delete;

    int Port() const { return m_port; }
    // Cuts every connection once this many bytes (counted from now) went from clients to the
    // server; 0: now. New connections are refused until Heal.
    void CutAfterClientBytes(long long bytes);
    // Forwards nothing more (connections stay open) until Heal.
    void Stall();
    void Heal();
    // Whether a cut happened since the last Heal.
    bool HasCut() const { return m_cut.load(); }

private:
    void Loop();

    int m_target = 0;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<long long> m_cutAfter{-1}; // -1: never
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_refuse{false};
    std::thread m_thread;
};

} // namespace pgtest
