#!/usr/bin/env python3
"""Hostile driver runs: script lines with numbers no run can mean, arguments a
command does not take, or bytes that are not UTF-8 text are refused with the
script's name and line, and nothing a line holds reaches the output raw; a
data folder that cannot be written shows in the dumps and the exit status."""

import json
import os
import subprocess
import sys
import tempfile

BAD_LINES = [
    "frames nan",
    "frames inf",
    "frames 1e30",
    "frames -1",
    "frames 2.5",
    "seconds inf",
    "seconds -0.5",
    "seconds 1e30",
    "steps 2147483647",
    "press nan 10",
    "move 10 inf",
    "tap 1e30 5",
    "press 1 2 3",
    "release now",
    "back twice",
    "call StackController.ClaimAmount 5",
    "call StackController.AddMoney",
    "call StackController.AddMoney nan",
    "at -1",
    "at 1",  # two frames have run already
    "delta 5",
    "delta nan",
    "finger down 1 2",
    "finger up 1 2",
    "finger lift 1",
    "resize 0 960",
    "resize 540",
    b"dump object /No\xffSuch",
    b"click /Canvas/\xc0\xafPlay",
    b"dump tag \xed\xa0\x80",
    b"call StackController.AddMoney \xf4\x90\x80\x80",
    "\x1b[2Jfake error: forged\rline",
]


def run(sim, data, lines):
    with tempfile.NamedTemporaryFile("wb", suffix=".sim", delete=False) as f:
        f.write(b"\n".join(l if isinstance(l, bytes) else l.encode() for l in lines) + b"\n")
    r = subprocess.run([sim, "--scene", "1", "--data-dir", data, f.name], capture_output=True, timeout=300)
    # Whatever a line held, the driver writes UTF-8 text without control characters.
    r.stdout, r.stderr = r.stdout.decode(), r.stderr.decode()
    return r, f.name


def main():
    sim = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for bad in BAD_LINES:
            r, name = run(sim, os.path.join(tmp, "data"), ["frames 2", bad, "dump prefs"])
            os.unlink(name)
            raw = any(c in r.stderr for c in "\x1b\r")
            if r.returncode != 1 or f"{name}:2:" not in r.stderr or r.stdout.strip() or raw:
                print(f"{bad!r}: rc {r.returncode}, stderr {r.stderr.strip()!r}, stdout {r.stdout.strip()!r}")
                failures += 1

        # A claim into a data folder whose damaged store cannot be moved aside
        # (the aside counter is at the top of its range): the store is kept as
        # it is, the balance lives in memory, the dump says it is not saved,
        # and the run fails.
        blocked = os.path.join(tmp, "blocked")
        os.makedirs(blocked)
        with open(os.path.join(blocked, "prefs.txt"), "w") as f:
            f.write("damaged")
        open(os.path.join(blocked, f"prefs.txt.bad-{2 ** 64 - 1}"), "w").close()
        r, name = run(sim, blocked, ["frames 10", "call StackController.AddMoney 7",
                                     "call StackController.ClaimAmount", "frames 2", "dump prefs"])
        os.unlink(name)
        dumps = [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")]
        ok = (r.returncode != 0 and len(dumps) == 1 and dumps[0]["prefs"]["TotalMoney"] == 7
              and dumps[0]["prefsSaved"] is False and "prefsError" in dumps[0]
              and r.stderr.count("cannot save") == 1 and "not written" in r.stderr)
        if not ok:
            print(f"unwritable data folder: rc {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")
            failures += 1
        with open(os.path.join(blocked, "prefs.txt")) as f:
            if f.read() != "damaged":
                print("the damaged store was written over")
                failures += 1

        # A folder where older builds put their temporary file blocks nothing.
        good = os.path.join(tmp, "good")
        os.makedirs(os.path.join(good, "prefs.txt.tmp", "in-the-way"))
        r, name = run(sim, good, ["frames 10", "call StackController.AddMoney 7",
                                  "call StackController.ClaimAmount", "dump prefs"])
        os.unlink(name)
        if r.returncode != 0 or json.loads(r.stdout.splitlines()[-1])["prefsSaved"] is not True:
            print(f"writable data folder: rc {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")
            failures += 1
    print(f"hostile driver runs: {len(BAD_LINES) + 2} cases, {failures} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
