#pragma once

// The main() of a core benchmark: a QCoreApplication around Google Benchmark, for the event loop
// the work runs in. Included once, by the benchmark's own source.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
