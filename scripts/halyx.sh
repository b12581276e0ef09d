#!/usr/bin/env bash
# One entry for the two things a developer does on a fresh Debian 12 machine:
#   scripts/halyx.sh run    install what is missing, build, start Halyx
#   scripts/halyx.sh test   install what is missing, build, run every test
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALYX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/setup.sh"

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${HALYX_BUILD_TYPE:-Release}" >/dev/null
}

case "${1:-}" in
  run)
    configure
    cmake --build "$build" --target Halyx -j "$jobs"
    shift
    exec "$build/bin/Halyx" "$@"
    ;;
  test)
    configure
    cmake --build "$build" -j "$jobs"
    cd "$build"
    # Tests get their own throwaway home, so nothing touches the user's trash or settings.
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    HOME="$scratch" XDG_DATA_HOME="$scratch/share" XDG_CONFIG_HOME="$scratch/config" \
      QT_QPA_PLATFORM=offscreen \
      ctest --output-on-failure -j "$jobs" --timeout 300
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
