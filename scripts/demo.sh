#!/usr/bin/env bash
# Try Halyx without the game: builds a throwaway game folder in the Linux layout from the small
# test fixtures (two library mods, one of them enabled), a throwaway configuration that points
# at it, and starts Halyx with that configuration. Your own settings and game are not touched.
#
#   scripts/demo.sh            a new demo folder under /tmp
#   scripts/demo.sh <folder>   the demo in <folder> (made again from scratch)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALYX_BUILD_DIR:-$root/build}"
fixtures="${HALYX_FIXTURES_DIR:-$root/../shared/fixtures}"
demo="${1:-$(mktemp -d /tmp/halyx-demo.XXXXXX)}"

if [[ ! -d "$fixtures/mods/LazyLib" ]]; then
  echo "No fixtures at $fixtures (set HALYX_FIXTURES_DIR)." >&2
  exit 1
fi

rm -rf "$demo/Starsector" "$demo/share"
game="$demo/Starsector"
mkdir -p "$game/mods" "$game/saves" "$game/data/config"
# On Linux the game's launcher is starsector.sh and its core data lies in the game folder.
cat > "$game/starsector.sh" <<'SH'
#!/bin/sh
echo "This is the Halyx demo game folder: there is no game to start."
SH
chmod +x "$game/starsector.sh"
for mod in LazyLib MagicLib; do
  cp -R "$fixtures/mods/$mod" "$game/mods/$mod"
done
chmod -R u+w "$game/mods"
printf '{\n  "enabledMods": [\n    "lw_lazylib"\n  ]\n}\n' > "$game/mods/enabled_mods.json"

# Halyx keeps its configuration in $XDG_DATA_HOME/Halyx: a settings file there that names the
# demo game and answers the first-run questions (no crash reports, no install links).
config="$demo/share/Halyx"
mkdir -p "$config"
cat > "$config/halyx_settings-v1.json" <<JSON
{
  "gameDir": "$game",
  "allowCrashReporting": false,
  "deepLinkProtocolRegistered": false
}
JSON

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${HALYX_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" --target Halyx -j "${HALYX_BUILD_JOBS:-$(nproc)}"

echo "Demo game folder: $game"
echo "Demo configuration: $config"
XDG_DATA_HOME="$demo/share" exec "$build/bin/Halyx"
