// Throughput of reading the game's CSV tables: decoding, comment stripping, splitting into
// cells and typing every data row, over the CSV files of the fixture mods (Nexerelin's
// rules.csv and descriptions.csv are the big ones).
#include "starsector_json/game_csv.h"

#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <benchmark/benchmark.h>

namespace {

// Loads the fixture tables into memory once, so the timed loops measure parsing and not the disk.
// readTable is the full path: bytes are decoded to text, comments are stripped, the text is split
// into rows, and each row after the header becomes a typed map. One benchmark sends all files
// through it; BM_Stage takes a single file and prepares the input of each stage beforehand, so
// that one stage can be timed alone.
struct CsvFile {
    QString path;
    QByteArray bytes;
};

// A file that cannot be opened gives empty bytes; it stays in the list and in the "files" count
// but adds nothing to the throughput.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const std::vector<CsvFile>& fixtureCsvFiles() {
    static const std::vector<CsvFile> files = [] {
        std::vector<CsvFile> found;
        // The macro must expand to a string literal, since it is joined to "/mods" at compile
        // time.
        QDirIterator it(QStringLiteral(HALYX_FIXTURES_DIR "/mods"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) found.push_back({path, readBytes(path)});
        }
        return found;
    }();
    return files;
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The type must be QString, not auto: decode() returns a lazy object, and the bytes are read
    // only when it is converted. Otherwise hasError() would be asked before any decoding had
    // happened.
    QString text = utf8.decode(bytes);
    // One invalid sequence makes the whole file Latin-1, which has a character for every byte and
    // so cannot fail. A lone byte 0xE9 before a comma, for example, becomes é.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

int64_t readTable(const CsvFile& file) {
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(decode(file.bytes));
    QStringList problems;
    const auto rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, file.path, QStringLiteral("bench"));
    int64_t cells = 0;
    // Row 0 holds the column names, so four rows give three maps. With no rows, or only a header,
    // the loop is skipped and the count is 0.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const Json map = CsvJsonParsingUtils::rowToTypedMap(rows[i], rows[0]);
        cells += int64_t(map.size());
        benchmark::DoNotOptimize(map);
    }
    return cells;
}

void BM_ReadAllFixtureCsv(benchmark::State& state) {
    const auto& files = fixtureCsvFiles();
    int64_t bytes = 0;
    for (const auto& file : files) bytes += file.bytes.size();
    for (auto _ : state) {
        for (const auto& file : files) benchmark::DoNotOptimize(readTable(file));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_ReadAllFixtureCsv)->Unit(benchmark::kMillisecond);

// Returns the first path with this ending, matching case. Both results refer to static objects, so
// the reference stays valid; with no match it is an empty file.
const CsvFile& fixtureFile(const char* suffix) {
    for (const auto& file : fixtureCsvFiles()) {
        if (file.path.endsWith(QLatin1String(suffix))) return file;
    }
    static const CsvFile none;
    return none;
}

// One stage at a time over one big file, to see where the time goes.
void BM_Stage(benchmark::State& state, const char* suffix, int stage) {
    const CsvFile& file = fixtureFile(suffix);
    const QString text = decode(file.bytes);
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
    QStringList problems;
    const auto rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, file.path, QStringLiteral("bench"));
    for (auto _ : state) {
        switch (stage) {
        case 0: benchmark::DoNotOptimize(decode(file.bytes)); break;
        case 1: benchmark::DoNotOptimize(CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text)); break;
        case 2:
            benchmark::DoNotOptimize(
                CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, file.path, QStringLiteral("bench")));
            break;
        case 3:
            for (qsizetype i = 1; i < rows.size(); ++i) {
                benchmark::DoNotOptimize(CsvJsonParsingUtils::rowToTypedMap(rows[i], rows[0]));
            }
            break;
        // Stage 4 has no case of its own and lands here, running all stages from the raw bytes.
        default: benchmark::DoNotOptimize(readTable(file)); break;
        }
    }
    // All stages are rated against the raw file size, even those that start from decoded text, so
    // their rates for one file can be compared.
    state.SetBytesProcessed(state.iterations() * file.bytes.size());
}

BENCHMARK_CAPTURE(BM_Stage, rules_decode, "Nexerelin/data/campaign/rules.csv", 0);
BENCHMARK_CAPTURE(BM_Stage, rules_strip, "Nexerelin/data/campaign/rules.csv", 1);
BENCHMARK_CAPTURE(BM_Stage, rules_split, "Nexerelin/data/campaign/rules.csv", 2);
BENCHMARK_CAPTURE(BM_Stage, rules_typed_rows, "Nexerelin/data/campaign/rules.csv", 3);
BENCHMARK_CAPTURE(BM_Stage, rules_all, "Nexerelin/data/campaign/rules.csv", 4);
BENCHMARK_CAPTURE(BM_Stage, descriptions_all, "Nexerelin/data/strings/descriptions.csv", 4);
BENCHMARK_CAPTURE(BM_Stage, vic_weapons_all, "VIC/data/weapons/weapon_data.csv", 4);

}  // namespace

BENCHMARK_MAIN();
