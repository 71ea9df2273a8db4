#!/usr/bin/env python3
"""Runs a driver script and checks its dumps against expectations.

The expectation file is a JSON list of {"dump": index, "path": "a.b.c",
"equals": value} (or "atLeast"/"atMost"/"contains"); a path steps into the
dump's JSON objects and lists by key or index."""

import json
import subprocess
import sys


def lookup(node, path):
    for part in path.split("."):
        if isinstance(node, list):
            node = node[int(part)]
        else:
            node = node[part]
    return node


def main():
    sim, script, expect = sys.argv[1:4]
    extra = sys.argv[4:]
    run = subprocess.run([sim, *extra, script], capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        print(run.stdout, run.stderr, sep="\n")
        print(f"sundae-sim exited with {run.returncode}")
        return 1
    dumps = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    failures = 0
    for e in json.load(open(expect)):
        try:
            value = lookup(dumps[e["dump"]], e["path"])
        except (IndexError, KeyError, ValueError) as err:
            print(f"dump {e['dump']} {e['path']}: missing ({err!r})")
            failures += 1
            continue
        ok = True
        if "equals" in e:
            ok = value == e["equals"]
        if "atLeast" in e:
            ok = ok and value >= e["atLeast"]
        if "atMost" in e:
            ok = ok and value <= e["atMost"]
        if "contains" in e:
            ok = ok and e["contains"] in json.dumps(value)
        if not ok:
            print(f"dump {e['dump']} {e['path']}: got {json.dumps(value)}, expected {json.dumps(e)}")
            failures += 1
    print(f"{len(dumps)} dumps, {failures} failed expectation(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
