#!/usr/bin/env python3
"""The apps' exit status and messages: 0 ran, 1 a script line failed, 2 bad
options, with the failing line's number or the reason in the message.
   exit_codes.py SUNDAE_SIM CONTENT_DIR [SUNDAE]"""

import glob
import os
import subprocess
import sys
import tempfile


def main():
    sim, content = sys.argv[1:3]
    window = sys.argv[3] if len(sys.argv) > 3 else None
    levels = len(glob.glob(os.path.join(content, "levels", "Level*.json")))
    tmp = tempfile.mkdtemp(prefix="sundae-exit-")

    def script(name, text):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    # (arguments, status, text the output must hold)
    cases = [
        ([sim, "--help"], 0, "usage: sundae-sim"),
        ([sim, "--frobnicate"], 2, "unknown option --frobnicate"),
        ([sim, "--analytics-dependencies"], 2, "--analytics-dependencies needs Available or the name of a failure"),
        ([sim, "--autoplay", "--level", str(levels + 1)], 2, f"there are {levels} levels"),
        ([sim, os.path.join(tmp, "missing.sim")], 2, "cannot read"),
        ([sim, script("good.sim", "frames 2\ndump prefs\n")], 0, '"frame":2'),
        ([sim, script("unknown.sim", "frames 1\nbogus 3\n")], 1, "unknown.sim:2: unknown command bogus"),
        ([sim, script("dump.sim", "dump nonsense\n")], 1, "dump.sim:1: unknown dump nonsense"),
        ([sim, "--scene", "1", script("until.sim", "frames 1\nuntil /Holder StackController.moveGlass true 0.5\n")], 1,
         "until.sim:2: until /Holder StackController.moveGlass true: not within 0.5 s (last: false)"),
        ([sim, script("field.sim", "until /Holder StackController.nope 1\n")], 1,
         "field.sim:1: StackController has no field nope"),
        ([sim, script("pref.sim", "pref level_no 3000000000\n")], 1, "pref needs KEY and a 32-bit integer"),
    ]
    if window:
        cases += [([window, "--help"], 0, "--frames N"), ([window, "--frames"], 2, "usage: sundae")]
    failures = 0
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    for args, status, text in cases:
        run = subprocess.run(args, capture_output=True, text=True, timeout=120, env=env)
        out = run.stdout + run.stderr
        if run.returncode != status or text not in out:
            print(f"{' '.join(args[1:])}: exit {run.returncode} (expected {status}), output:\n{out[-1500:]}"
                  f"\n  expected to contain: {text}")
            failures += 1
    print(f"{len(cases)} cases, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
