#!/usr/bin/env python3
"""Plays every level with the autoplay bot and checks that each is finished
with cones left, that the next level is built, and that no level can bring more
money than the score stage has blocks for (every cone taking every decoration
of every station ahead of where it lies)."""

import glob
import json
import os
import re
import subprocess
import sys

STATIONS = {"CreamMachine", "CherryMachine", "StrawberryMachine", "SprinklesMachine", "StrawGate",
            "BiscuitGate", "LidMachine"}


def blocks(content):
    stage = json.load(open(os.path.join(content, "templates", "ScoreStage.json")))
    return max(int(c["name"][6:]) for c in stage["children"] if c.get("name", "").startswith("Block_"))


def bound(level):
    kids = level["children"]
    stations = [c["position"][2] for c in kids if c.get("template") in STATIONS]
    cones = [c["position"][2] for c in kids if c.get("template") == "ConeLoose"]
    # A stacked cone sits about where it was picked up, so it can meet only the
    # stations ahead of that point (one unit of slack).
    return sum(1 + sum(1 for s in stations if s > z - 1) for z in cones)


def main():
    sim, content = sys.argv[1:3]
    top = blocks(content)
    files = glob.glob(os.path.join(content, "levels", "Level*.json"))
    numbers = sorted(int(re.search(r"Level(\d+)", f).group(1)) for f in files)
    failures = 0
    for n in numbers:
        level = json.load(open(os.path.join(content, "levels", f"Level{n}.json")))
        most = bound(level)
        run = subprocess.run([sim, "--autoplay", "--level", str(n)], capture_output=True, text=True, timeout=300)
        lines = [l for l in run.stdout.splitlines() if l.startswith("{")]
        if run.returncode != 0 or not lines:
            print(f"Level{n}: sundae-sim failed ({run.returncode})\n{run.stderr[-2000:]}")
            failures += 1
            continue
        r = json.loads(lines[-1])
        last = n == numbers[-1]
        moved_on = r["allLevelsCompleted"] if last else r["nextLevelBuilt"]
        ok = r["count"] > 0 and moved_on and most <= top and r["totalAmount"] <= top
        print(f"Level{n}: count {r['count']} money {r['totalAmount']} claimed {r['claimed']} "
              f"bound {most}/{top} {'ok' if ok else 'FAILED'}")
        failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
