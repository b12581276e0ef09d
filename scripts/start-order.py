#!/usr/bin/env python3
"""Writes the lists of functions a start runs, by which the linker lays out halyx_core and
halyx_app (cmake/start-order/): the code a start touches then lies together, and the kernel,
which maps a library's code 64 KB around every page touched, brings in a few megabytes of it
instead of nearly all of it.

    scripts/start-order.py <build dir>

Runs <build dir>/bin/Halyx under valgrind's callgrind, on its own Xvfb, on a generated game of
1,000 mods: a first start, then a second one with the saved mod list, each until its view is
full and a few seconds after. Needs valgrind and Xvfb. The lists go stale slowly as the code
changes; a stale name only costs the layout of that one function.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARIES = ("halyx_core", "halyx_app")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


# The same game as bench/startup.cpp: every third mod has two versions, one disabled; every
# second is enabled.
def make_game(root):
    game = os.path.join(root, "Starsector")
    mods = os.path.join(game, "mods")
    write(os.path.join(game, "starsector.sh"), "#!/bin/sh\n")
    os.chmod(os.path.join(game, "starsector.sh"), 0o755)
    os.makedirs(os.path.join(game, "saves"))
    os.makedirs(os.path.join(game, "data", "config"))
    enabled = []
    for i in range(1000):
        mod_id = "synthetic_mod_%d" % i
        versions = ["1.0.%d" % i] if i % 3 else ["1.%d.0" % (i % 7), "2.%d.1" % (i % 5)]
        for j, version in enumerate(versions):
            active = len(versions) == 1 or j == 1
            info = {"id": mod_id, "name": "Synthetic Mod %d" % i, "version": version,
                    "author": "Author %d" % (i % 40), "gameVersion": "0.97a-RC11" if i % 9 else "0.95a",
                    "description": "A generated mod."}
            name = "mod_info.json" if active else "mod_info.json.disabled"
            write(os.path.join(mods, "Synthetic Mod %d %s" % (i, version), name), json.dumps(info))
        if i % 2 == 0:
            enabled.append(mod_id)
    write(os.path.join(mods, "enabled_mods.json"), json.dumps({"enabledMods": enabled}))
    return game


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = f.readline().strip()
    if not display:
        sys.exit("Xvfb did not start")
    return server, ":" + display


def profile_start(binary, env, out, log):
    with open(log, "wb") as log_file:
        run = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
                                binary], env=env, stdout=log_file, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline and run.poll() is None:
        with open(log, "rb") as f:
            if b"full=1" in f.read():
                break
        time.sleep(0.5)
    # The work that follows the first full view (metadata, the game-running check) also counts.
    time.sleep(8)
    run.send_signal(signal.SIGTERM)
    run.wait()


# The functions each library ran, by their symbol names.
def functions_run(profiles):
    found = {library: set() for library in LIBRARIES}
    line_re = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    for path in profiles:
        objects, functions, current = {}, {}, None
        with open(path, errors="replace") as f:
            for line in f:
                m = line_re.match(line.rstrip("\n"))
                if not m:
                    continue
                kind, index, name = m.groups()
                table = objects if kind.endswith("ob") else functions
                if name is not None:
                    table[index] = name
                if kind == "ob":
                    current = next((lib for lib in LIBRARIES if "/lib%s.so" % lib in objects[index]), None)
                elif kind == "fn" and current and not functions[index].startswith("0x"):
                    found[current].add(functions[index])
    return found


# The input sections GCC gives a function under -ffunction-sections. A complete constructor or
# destructor (C1, D1) is mostly an alias of the base one (C2, D2), whose section holds both.
def sections_of(symbol):
    if symbol.startswith("_GLOBAL__sub_I_"):
        return [".text.startup." + symbol]
    if symbol.endswith(".cold"):
        return [".text.unlikely." + symbol[: -len(".cold")]]
    base = re.sub(r"([CD])1(E|I)", r"\g<1>2\2", symbol, count=1) if re.search(r"[CD]1[EI]", symbol) else symbol
    return sorted({".text." + symbol, ".text." + base})


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = os.path.join(os.path.abspath(sys.argv[1]), "bin", "Halyx")
    work = tempfile.mkdtemp(prefix="halyx-start-order-")
    server, display = start_xvfb()
    try:
        game = make_game(work)
        data = os.path.join(work, "share")
        write(os.path.join(data, "Halyx", "halyx_settings-v1.json"),
              json.dumps({"gameDir": game, "allowCrashReporting": False, "deepLinkProtocolRegistered": False,
                          "defaultTool": "modManager"}))
        env = dict(os.environ, DISPLAY=display, HOME=work, XDG_DATA_HOME=data,
                   XDG_CONFIG_HOME=os.path.join(work, "config"), HALYX_NO_UPDATE_CHECK="1", HALYX_STARTUP_TRACE="1")
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        profiles = []
        for start in ("first", "second"):
            lock = os.path.join(data, "Halyx", "running.lock")
            if os.path.exists(lock):
                os.remove(lock)
            out = os.path.join(work, start + ".callgrind")
            profile_start(binary, env, out, os.path.join(work, start + ".log"))
            profiles.append(out)
        for library, symbols in functions_run(profiles).items():
            lines = sorted({section for s in symbols for section in sections_of(s)})
            write(os.path.join(SOURCE, "cmake", "start-order", library + ".txt"), "\n".join(lines) + "\n")
            print("%s: %d functions" % (library, len(symbols)))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
