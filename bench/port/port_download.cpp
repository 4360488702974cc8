// port_download: history downloads through CComPort from a meter simulator, for the benchmark
// of the serial layer built alone (termios natively, Win32 under Wine; see download-bench.sh).
//
//   port_download <port> <expected bytes> <runs>
//
// Each run opens the port, writes "H\r", takes the bytes on the owner's thread until the expected
// count has arrived and closes the port. One line per run on standard output:
//   run <i> bytes <n> write_us <t> last_us <t>
// with the Unix times (microseconds) of the write and of the last byte's delivery to the owner,
// to be set against the simulator's "drained" time of its last byte.
#include "PortTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long long UnixMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: port_download <port> <expected bytes> <runs>\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::size_t expected = std::strtoull(argv[2], nullptr, 10);
    const int runs = std::atoi(argv[3]);
    for (int i = 0; i < runs; ++i) {
        CComPort port;
        porttest::RecordingOwner owner;
        long long last = 0;
        owner.act = [&](unsigned char) { last = UnixMicros(); };
        const PortOpenResult opened = port.Open(&owner, name, LineSettings{9600, 'N', 8, 1});
        if (!opened.Ok() || !port.StartMonitoring()) {
            std::fprintf(stderr, "port_download: cannot open %s: %s\n", name.c_str(),
                         opened.Detail().c_str());
            return 1;
        }
        const long long written = UnixMicros();
        port.Write("H\r");
        if (!owner.queue.RunUntil(
                [&] { return owner.received.size() >= expected || owner.failures; },
                std::chrono::minutes(5))) {
            std::fprintf(stderr, "port_download: %zu of %zu bytes in time\n", owner.received.size(),
                         expected);
            return 1;
        }
        std::printf("run %d bytes %zu write_us %lld last_us %lld\n", i, owner.received.size(),
                    written, last);
        std::fflush(stdout);
        port.Close();
        owner.queue.RunUntil([&] { return !port.IsMonitoring(); }, std::chrono::seconds(5));
    }
    return 0;
}
