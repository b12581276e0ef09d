#!/usr/bin/env bash
# One entry for the things a developer does on a fresh Debian 12 machine:
#   scripts/halyx.sh run        install what is missing, build, start Halyx
#   scripts/halyx.sh test       install what is missing, build, run every test
#   scripts/halyx.sh sanitize   the same tests, built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALYX_BUILD_DIR:-$root/build}"
jobs="${HALYX_JOBS:-$(nproc)}"
build_type="${HALYX_BUILD_TYPE:-Release}"
extra=()

"$root/scripts/setup.sh"

if [ "${1:-}" = sanitize ]; then
  build="${HALYX_BUILD_DIR:-$root/build-asan}"
  # Line numbers in the sanitizers' reports.
  build_type="${HALYX_BUILD_TYPE:-RelWithDebInfo}"
  extra=(-DHALYX_SANITIZE=ON -DHALYX_BUILD_BENCHMARKS=OFF)
fi

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${extra[@]}" >/dev/null
}

case "${1:-}" in
  run)
    configure
    cmake --build "$build" --target Halyx -j "$jobs"
    shift
    exec "$build/bin/Halyx" "$@"
    ;;
  test|sanitize)
    configure
    cmake --build "$build" -j "$jobs"
    cd "$build"
    # Tests get their own throwaway home, so nothing touches the user's trash or settings.
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    HOME="$scratch" XDG_DATA_HOME="$scratch/share" XDG_CONFIG_HOME="$scratch/config" \
      QT_QPA_PLATFORM=offscreen HALYX_NO_UPDATE_CHECK=1 \
      ctest --output-on-failure -j "$jobs" --timeout 300
    ;;
  *)
    echo "usage: $0 run|test|sanitize" >&2
    exit 2
    ;;
esac
