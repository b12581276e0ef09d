// The libFuzzer entry of the fuzz programs. Each program fuzz_<name> runs the body that
// fuzzTargets() lists under <name>.

#include "fuzz_targets.h"
#include "utils/logging.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

int (*body)(const std::uint8_t*, std::size_t) = nullptr;
// The arguments with the target's -max_len added; libFuzzer reads them after the call below.
std::vector<std::string> arguments;
std::vector<char*> argumentPointers;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::string_view program = (*argv)[0];
    program = program.substr(program.find_last_of('/') + 1);
    const FuzzTarget* chosen = nullptr;
    for (const FuzzTarget& target : fuzzTargets()) {
        if (program == std::string("fuzz_") + target.name) chosen = &target;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "==halyx-fuzz== no fuzz target for the program name %s\n", (*argv)[0]);
        std::exit(2);
    }
    body = chosen->run;
    if (chosen->maxInputLength > 0) {
        arguments.assign(*argv, *argv + *argc);
        bool given = false;
        for (const std::string& argument : arguments) given = given || argument.rfind("-max_len=", 0) == 0;
        if (!given) {
            // After the program's name: flags come before the corpus folders.
            arguments.insert(arguments.begin() + 1, "-max_len=" + std::to_string(chosen->maxInputLength));
            for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
            argumentPointers.push_back(nullptr);
            *argc = static_cast<int>(arguments.size());
            *argv = argumentPointers.data();
        }
    }
    // Most inputs end in a parse exception; capturing each one's stack would take most of
    // the time.
    StackTrace::setCapturing(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        return body(data, size);
    } catch (const FuzzCheckFailure& failure) {
        // A broken check is a finding: abort, so libFuzzer keeps the input.
        std::fprintf(stderr, "==halyx-fuzz== check failed: %s\n", failure.what());
        std::abort();
    }
    // Any other exception escapes and terminates the program: also a finding.
}
