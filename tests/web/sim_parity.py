#!/usr/bin/env python3
"""Runs the scenario scripts and the autoplay of every level through two
builds of sundae-sim — the native one and the WebAssembly one under node — and
checks that both print exactly the same dumps and results, and that the
WebAssembly run meets each scenario's expectations.

  sim_parity.py NATIVE_SIM WASM_SIM_JS
"""

import glob
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIOS = os.path.join(ROOT, "tests", "scenarios")
# As tests/scenarios/CMakeLists.txt: these start on the home screen.
HOME_SCENARIOS = {"whole_road", "hidden_state"}
# As there too: options a script runs with beyond its content and scene.
OPTIONS = {"hidden_state": ["--analytics-dependencies", "UnavailableMissing"]}


def runs():
    for script in sorted(glob.glob(os.path.join(SCENARIOS, "*.sim"))):
        name = os.path.splitext(os.path.basename(script))[0]
        content = os.path.join(SCENARIOS, name)
        if not os.path.isdir(content):
            content = os.path.join(SCENARIOS, "content")
        scene = "0" if name in HOME_SCENARIOS else "1"
        yield name, ["--content", content, "--scene", scene, *OPTIONS.get(name, []), script], script
    levels = glob.glob(os.path.join(ROOT, "content", "levels", "Level*.json"))
    for n in sorted(int(os.path.basename(f)[5:-5]) for f in levels):
        yield f"autoplay Level{n}", ["--autoplay", "--level", str(n)], None


def main():
    native, wasm = sys.argv[1:3]
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    failures = 0
    for name, args, script in runs():
        a = subprocess.run([native, *args], capture_output=True, text=True, timeout=600)
        b = subprocess.run(["node", "--stack-size=4096", wasm, *args], capture_output=True, text=True, timeout=600,
                           env=env)
        if b.returncode != a.returncode or b.stdout != a.stdout:
            failures += 1
            print(f"{name}: differs (exit {a.returncode} native, {b.returncode} wasm)")
            for i, (x, y) in enumerate(zip(a.stdout.splitlines(), b.stdout.splitlines())):
                if x != y:
                    print(f"  line {i + 1}\n  native: {x[:400]}\n  wasm:   {y[:400]}")
                    break
            print(b.stderr[-1500:])
            continue
        if script:
            check = subprocess.run([sys.executable, os.path.join(SCENARIOS, "check.py"), "node", script,
                                    script[:-4] + ".expect.json", "--stack-size=4096", wasm, *args[:-1]],
                                   capture_output=True, text=True, env=env)
            if check.returncode != 0:
                failures += 1
                print(f"{name}: expectations\n{check.stdout[-1500:]}")
                continue
        print(f"{name}: same ({len(a.stdout.splitlines())} lines)")
    print(f"sim parity: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
