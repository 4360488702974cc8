#pragma once
// main() for benchmarks of window-free code: a QCoreApplication first, so that the timers and
// queued calls of the code under test (the record store's row publication, the serial port's
// delivery) work as they do in the program.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define PM_CORE_BENCHMARK_MAIN()                                                                   \
    int main(int argc, char** argv) {                                                              \
        QCoreApplication app(argc, argv);                                                          \
        ::benchmark::Initialize(&argc, argv);                                                      \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv))                                  \
            return 1;                                                                              \
        ::benchmark::RunSpecifiedBenchmarks();                                                     \
        ::benchmark::Shutdown();                                                                   \
        return 0;                                                                                  \
    }
