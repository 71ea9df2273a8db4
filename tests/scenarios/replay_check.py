#!/usr/bin/env python3
"""Replays: a scripted window session (offscreen, its frame times as they came)
is recorded and replays headless to the same state, also when it starts from
saved state, and a crash while recording leaves the replay so far in the
data folder; an edited input line makes the check name the first frame that
differs and the object with both values; a replay of other content, or one
whose lines are damaged, is refused with a clear message.

    replay_check.py SUNDAE SUNDAE_SIM CONTENT_DIR
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

SESSION = """\
frames 10
click /Home/HomeCanvas/PlayButton
frames 90
press 270 300
frames 10
move 200 300
frames 20
move 340 300
frames 20
release
call StackController.AddMoney 7
seconds 2
back
frames 30
"""

failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


def run(argv):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    return subprocess.run(argv, capture_output=True, text=True, timeout=600, env=env)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def main():
    sundae, sim, content = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as tmp:
        script = write(os.path.join(tmp, "session.sim"), SESSION)
        data = os.path.join(tmp, "data")
        replays = []
        # The second recording starts from the saved state the first one left.
        for n in (1, 2):
            replay = os.path.join(tmp, f"replay{n}.sim")
            r = run([sundae, "--data-dir", data, "--script", script, "--record", replay])
            check(f"recording {n}", r.returncode == 0 and os.path.exists(replay), r.stderr[-2000:])
            if not os.path.exists(replay):
                continue
            replays.append(open(replay).read())
            r = run([sim, "--verify", replay])
            check(f"verifying recording {n}", r.returncode == 0 and "digests match" in r.stderr, r.stderr[-2000:])
            r = run([sim, replay])
            check(f"replaying recording {n} as a script", r.returncode == 0, r.stderr[-2000:])
        if len(replays) < 2:
            return report()
        first, second = replays
        check("the first recording starts without saved state", "# replay saved" not in first)
        check("the second starts from the saved state", "# replay saved level_no " in second, second[:1500])
        check("the session's action is kept", "call StackController.AddMoney 7" in first)

        # A crash while recording: the replay so far lands beside the saved state.
        crashed = os.path.join(tmp, "crashed")
        long_script = write(os.path.join(tmp, "long.sim"), "frames 1000000\n")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        p = subprocess.Popen([sundae, "--data-dir", crashed, "--script", long_script, "--record",
                              os.path.join(tmp, "never.sim")], stderr=subprocess.PIPE, text=True, env=env)
        said = ""
        for line in p.stderr:
            said += line
            if "recording a replay" in line:
                p.send_signal(signal.SIGABRT)
                break
        said += p.stderr.read()
        p.wait(timeout=120)
        fatal = os.path.join(crashed, "fatal-replay.sim")
        kept = open(fatal).read() if os.path.exists(fatal) else ""
        check("a crash while recording leaves the replay so far",
              p.returncode == -signal.SIGABRT and f"the replay so far is in {fatal}" in said
              and kept.startswith("# Sundae Rush replay") and kept.endswith("stops here: a fatal signal\n"),
              f"rc {p.returncode}, stderr {said[-1500:]!r}, file {kept[:300]!r}")

        # An edited input line: a digest after it differs, naming an object.
        lines = first.splitlines()
        at = None
        for i, line in enumerate(lines):
            if line.startswith("at "):
                at = int(line.split()[1])
            if line == "move 200 300":
                lines[i] = "move 20 300"
                break
        else:
            check("the recording holds the script's move", False, first[:3000])
            return report()
        edited = write(os.path.join(tmp, "edited.sim"), "\n".join(lines) + "\n")
        r = run([sim, "--verify", edited])
        m = re.search(r"differs at frame (\d+): (\S+) recorded: (.*); replayed: (.*)", r.stderr)
        check("an edited move is found", r.returncode == 1 and m is not None, r.stderr[-2000:])
        if m:
            # The first digest that differs comes after the edited frame (how soon
            # depends on what the game was doing then: the frame times are real).
            check("at a digest after it", int(m.group(1)) > at, f"frame {m.group(1)}, the edit at {at}")
            check("with both values", m.group(3) != m.group(4) and "pos" in m.group(3), m.group(0))

        # Other content: one level changed in an overlay.
        other = os.path.join(tmp, "other")
        os.makedirs(os.path.join(other, "levels"))
        level = os.path.join(content, "levels", "Level1.json")
        shutil.copy(level, os.path.join(other, "levels", "Level1.json"))
        with open(os.path.join(other, "levels", "Level1.json"), "a") as f:
            f.write("\n")
        r = run([sim, "--content", other, "--verify", replays_path(tmp)])
        check("other content is refused", r.returncode == 2 and "recorded with other content" in r.stderr,
              r.stderr[-1000:])

        # Damaged replays: each refused with a message that says what is wrong.
        damaged = [
            ("no header", lambda t: "frames 10\n", 2, "is not a replay"),
            ("a later version", lambda t: t.replace("# replay version 1", "# replay version 9"), 2,
             "replay version 9 is not one this build reads"),
            ("a bad screen", lambda t: re.sub(r"# replay screen \S+", "# replay screen 0x0", t), 2,
             "screen needs WxH"),
            ("an unknown setting", lambda t: t.replace("# replay http refused", "# replay http live"), 2,
             "http must be refused"),
            ("frames out of order", lambda t: t.replace("\nat 61\n", "\nat 6\n", 1), 1,
             "frames have already run"),
            ("a cut digest", lambda t: re.sub(r"(digest [0-9a-f]{8})[0-9a-f]{8}", r"\1", t, count=1), 1,
             "digest needs 16 hex digits"),
        ]
        for what, edit, status, message in damaged:
            path = write(os.path.join(tmp, "damaged.sim"), edit(first))
            r = run([sim, "--verify", path])
            check(f"{what} is refused", r.returncode == status and message in r.stderr,
                  f"rc {r.returncode}: {r.stderr[-800:]}")
    return report()


def replays_path(tmp):
    return os.path.join(tmp, "replay1.sim")


def report():
    for f in failures:
        print(f)
    print(f"replays: {len(failures)} check(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
