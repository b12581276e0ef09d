#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// The bodies of the fuzz targets. Each takes one input, runs a parser that reads outside
// input on it and checks what must hold for any input. The libFuzzer programs (fuzz_<name>,
// built with -DHALYX_FUZZ=ON) and the replay test (test_fuzz) call the same functions, so an
// input that once broke a parser stays in tests/fuzz/corpus/<name>/ and is read on every test run.
//
// A parser may reject its input only with the exception it documents; any other exception
// leaves the body and counts as a fault, as does a broken check.

int fuzzLenientJson(const std::uint8_t* data, std::size_t size);
int fuzzVersion(const std::uint8_t* data, std::size_t size);
int fuzzGameCsv(const std::uint8_t* data, std::size_t size);
int fuzzModInfo(const std::uint8_t* data, std::size_t size);
int fuzzVersionChecker(const std::uint8_t* data, std::size_t size);
int fuzzMsgpack(const std::uint8_t* data, std::size_t size);
int fuzzRecords(const std::uint8_t* data, std::size_t size);
int fuzzUserThemes(const std::uint8_t* data, std::size_t size);
int fuzzModInfoEdit(const std::uint8_t* data, std::size_t size);
int fuzzArchiveListing(const std::uint8_t* data, std::size_t size);
int fuzzSettingsFile(const std::uint8_t* data, std::size_t size);
int fuzzCategoryStore(const std::uint8_t* data, std::size_t size);
int fuzzDownloadPage(const std::uint8_t* data, std::size_t size);
int fuzzSharedModList(const std::uint8_t* data, std::size_t size);
int fuzzDeepLink(const std::uint8_t* data, std::size_t size);
int fuzzSaveDescriptor(const std::uint8_t* data, std::size_t size);
int fuzzChangelog(const std::uint8_t* data, std::size_t size);
int fuzzGameLog(const std::uint8_t* data, std::size_t size);
int fuzzReleaseList(const std::uint8_t* data, std::size_t size);
int fuzzVmparams(const std::uint8_t* data, std::size_t size);
int fuzzGameSettings(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    // The folder of its corpus (tests/fuzz/corpus/<name>) and its program's name after "fuzz_".
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
    // The longest input its libFuzzer program makes (-max_len), unless the command line says;
    // 0 leaves it to libFuzzer. For inputs whose faults only show at a size.
    std::size_t maxInputLength = 0;
};

// Every target, in a fixed order.
const std::vector<FuzzTarget>& fuzzTargets();

// A check of a fuzz body failed. The libFuzzer programs abort on it (a finding); the replay
// test catches it and names the input.
class FuzzCheckFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws FuzzCheckFailure with the message.
[[noreturn]] void fuzzFail(const QString& message);

// Fails with the message when the condition does not hold; the message is only built then
// (and may rely on the condition having failed).
#define FUZZ_CHECK(condition, message)       \
    do {                                     \
        if (!(condition)) fuzzFail(message); \
    } while (false)
