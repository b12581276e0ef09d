// The libFuzzer entry of the fuzz programs. Each program fuzz_<name> runs the body that
// fuzzTargets() lists under <name>.

#include "fuzz_targets.h"
#include "utils/logging.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

int (*body)(const std::uint8_t*, std::size_t) = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::string_view program = (*argv)[0];
    program = program.substr(program.find_last_of('/') + 1);
    for (const FuzzTarget& target : fuzzTargets()) {
        if (program == std::string("fuzz_") + target.name) body = target.run;
    }
    if (body == nullptr) {
        std::fprintf(stderr, "==halyx-fuzz== no fuzz target for the program name %s\n", (*argv)[0]);
        std::exit(2);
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
