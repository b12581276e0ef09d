#pragma once

// The archive both archive benchmarks measure: one mod of many small files in folders of a
// hundred, zipped by 7-Zip itself, and the plain "7zz x" of it that they compare against.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLatin1Char>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <unistd.h>

// Writes `fileCount` files of a few bytes under `source`/BigMod (a mod_info.json among them
// when asked) and zips the mod folder into `archive`.
inline void makeBigModArchive(const QString& program, const QString& source, const QString& archive, int fileCount,
                              bool withModInfo) {
    QDir().mkpath(source + QStringLiteral("/BigMod"));
    int dataFiles = fileCount;
    if (withModInfo) {
        QFile info(source + QStringLiteral("/BigMod/mod_info.json"));
        if (info.open(QIODevice::WriteOnly)) info.write(R"({"id": "bigmod", "name": "BigMod", "version": "1.0"})");
        --dataFiles;
    }
    for (int i = 0; i < dataFiles; ++i) {
        const QString folder = source + QStringLiteral("/BigMod/data/part%1").arg(i / 100, 3, 10, QLatin1Char('0'));
        if (i % 100 == 0) QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/file_%1.csv").arg(i, 5, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::number(i).repeated(1 + i % 20));
    }
    QProcess zip;
    zip.setWorkingDirectory(source);
    zip.start(program, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx1"), QStringLiteral("--"),
                        archive, QStringLiteral("BigMod")});
    zip.waitForFinished(-1);
}

// An empty destination folder of that name under `root`.
inline QString freshDestination(const QString& root, const QString& name) {
    const QString destination = QDir(root).filePath(name);
    QDir(destination).removeRecursively();
    return destination;
}

// Writes back what earlier steps left dirty, so that one timed step does not pay for the
// file writes and removals of the one before it.
inline void settleDisk() { ::sync(); }

// The baseline: 7-Zip alone, straight into a folder.
inline void runPlainSevenZipExtract(benchmark::State& state, const QString& program, const QString& archive,
                                    const QString& root, int fileCount) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = freshDestination(root, QStringLiteral("plain"));
        settleDisk();
        state.ResumeTiming();
        QProcess process;
        process.start(program, {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + destination,
                                QStringLiteral("--"), archive});
        process.waitForFinished(-1);
        if (process.exitCode() != 0) state.SkipWithError("7-Zip failed");
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
