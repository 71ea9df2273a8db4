#!/usr/bin/env python3
"""Writes the generated part of content/: the track-piece templates that share
one set of decoration templates, the score stage, and the level templates from
the level table below. Run it after changing the table; the output is
committed, and a test checks that it is up to date."""

import json
import math
import os
import random
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

DECORATIONS = {
    "creamHatITemplate": "CreamHat",
    "creamHatSprinkleTemplate": "Sprinkles",
    "cherryTemplate": "Cherry",
    "strawberryTemplate": "Strawberry",
    "strawTemplate": "Straw",
    "biscuitTemplate": "Biscuit",
    "LIDTemplate": "Lid",
    "obstacleHitFxTemplate": "ObstacleHitFx",
}

# name: (tag, mesh, colour, trigger size, trigger centre)
PIECES = {
    "CreamMachine": ("cream_machine", "machine", [1.0, 0.55, 0.75, 1], [3.8, 2.4, 0.8], [0, 1.2, 0]),
    "CherryMachine": ("cherry_machine", "machine", [0.9, 0.2, 0.25, 1], [3.8, 2.4, 0.8], [0, 1.2, 0]),
    "StrawberryMachine": ("strawberry_machine", "machine", [1.0, 0.4, 0.5, 1], [3.8, 2.4, 0.8], [0, 1.2, 0]),
    "SprinklesMachine": ("sprinkles_machine", "machine", [0.55, 0.45, 1.0, 1], [3.8, 2.4, 0.8], [0, 1.2, 0]),
    "StrawGate": ("straw_gate", "gate", [0.3, 0.75, 1.0, 1], [3.8, 2.4, 0.6], [0, 1.2, 0]),
    "BiscuitGate": ("biscuit_gate", "gate", [0.85, 0.6, 0.3, 1], [3.8, 2.4, 0.6], [0, 1.2, 0]),
    "LidMachine": ("LID_machine", "machine", [0.35, 0.85, 0.65, 1], [3.8, 2.4, 0.8], [0, 1.2, 0]),
    "Obstacle": ("obstacle", "obstacle", [0.95, 0.35, 0.2, 1], [1.0, 1.4, 0.5], [0, 0.7, 0]),
    "PathCut": ("path_cut", "cube", [0.12, 0.1, 0.18, 1], [1.4, 1.2, 1.2], [0, 0.4, 0]),
}

STATION_ORDER = ["CherryMachine", "StrawberryMachine", "SprinklesMachine", "StrawGate",
                 "BiscuitGate", "LidMachine"]

THEMES = ["platform_pink", "platform_blue", "platform_green", "platform_orange",
          "platform_purple", "platform_red", "platform_cyan", "platform_skyblue"]
THEME_COLOURS = {
    "platform_pink": [1.0, 0.62, 0.8, 1], "platform_blue": [0.45, 0.6, 1.0, 1],
    "platform_green": [0.5, 0.9, 0.55, 1], "platform_orange": [1.0, 0.68, 0.35, 1],
    "platform_purple": [0.72, 0.55, 1.0, 1], "platform_red": [1.0, 0.45, 0.45, 1],
    "platform_cyan": [0.45, 0.92, 0.95, 1], "platform_skyblue": [0.55, 0.82, 1.0, 1],
}

SKIES = {
    "purple_peach": ([0.55, 0.4, 0.85, 1], [1.0, 0.75, 0.6, 1], [1.0, 0.9, 0.8, 1]),
    "skyblue_1": ([0.35, 0.65, 1.0, 1], [0.75, 0.9, 1.0, 1], [0.95, 0.97, 1.0, 1]),
    "skyblue_2": ([0.2, 0.5, 0.95, 1], [0.6, 0.85, 1.0, 1], [0.9, 0.95, 1.0, 1]),
    "pink_1": ([0.95, 0.5, 0.75, 1], [1.0, 0.8, 0.88, 1], [1.0, 0.93, 0.95, 1]),
    "pink_2": ([0.8, 0.45, 0.9, 1], [1.0, 0.75, 0.9, 1], [1.0, 0.9, 0.96, 1]),
}

BLOCKS = 400  # Block_0 .. Block_400


def write(rel, node):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = json.dumps(node, indent=1) + "\n"
    with open(path, "w") as f:
        f.write(text)


def r(v):
    return round(v, 3)


def pieces():
    for name, (tag, mesh, colour, size, centre) in PIECES.items():
        detection = {"type": "CollisionDetection"}
        detection.update({k: {"template": v} for k, v in DECORATIONS.items()})
        renderer = {"type": "MeshRenderer", "mesh": mesh, "color": colour}
        if name == "PathCut":
            # A dark gap drawn flush with the track surface.
            renderer.update({"meshScale": [1.4, 0.04, 1.2], "offset": [0, 0.005, 0]})
        write(f"templates/{name}.json", {
            "name": name, "tag": tag,
            "components": [
                renderer,
                {"type": "BoxCollider", "isTrigger": True, "size": size, "center": centre},
                detection,
            ],
        })


def score_height(t):
    """The height the follow camera climbs to for a run's money."""
    for lo, hi, d in ((20, 49, 2), (50, 69, 4), (70, 99, 10), (100, 114, 15), (115, 139, 18)):
        if lo <= t <= hi:
            return t - d
    return t


def score_stage():
    # Blocks stand one above the other; each sits a little below where the
    # camera will look for its amount, so the hand lands in view.
    children = []
    y = 0.0
    for k in range(BLOCKS + 1):
        if k > 0:
            y = max(score_height(k) - 2.6, y + 0.3)
        children.append({"template": "ScoreBlock", "name": f"Block_{k}", "position": [0, r(y), 0],
                         "components": [{"type": "TextMesh", "text": str(k)}]})
    children += [
        {"name": "Hand", "tag": "money_hand", "position": [0, 0, -1.2],
         "components": [
             {"type": "MeshRenderer", "mesh": "hand", "color": [1.0, 0.82, 0.66, 1]},
             {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
             {"type": "BoxCollider", "size": [0.6, 0.6, 0.6], "isTrigger": True},
             {"type": "ScoreBlockAnimation"},
             {"type": "Animator", "controller": {"clips": [
                 {"name": "rest", "tracks": [{"property": "scale", "keys": [[0, [1, 1, 1]]]}]},
                 {"name": "wave", "when": "isAnim", "loop": True, "tracks": [
                     {"property": "rotation", "keys": [[0, [0, 0, -15]], [0.3, [0, 0, 15]], [0.6, [0, 0, -15]]]},
                     {"property": "scale", "keys": [[0, [1, 1, 1]], [0.3, [1.15, 1.15, 1.15]], [0.6, [1, 1, 1]]]}]}]}},
         ],
         "children": [
             {"name": "HandTrail", "tag": "score_hand_trail", "position": [0, -0.3, 0],
              "components": [{"type": "TrailRenderer", "time": 0.8, "width": 0.5,
                              "color": [1, 1, 0.6, 0.8]}]}]},
        {"name": "BestRun", "tag": "high_score", "position": [-2.3, 0, -0.6],
         "components": [{"type": "TextMesh", "text": "BEST", "color": [1, 0.85, 0.1, 1],
                         "characterSize": 0.6}]},
    ]
    write("templates/ScoreStage.json", {"name": "ScoreStage", "children": children})


def materials():
    for name, (top, horizon, bottom) in SKIES.items():
        write(f"materials/skybox_materials/{name}.json",
              {"sky": {"top": top, "horizon": horizon, "bottom": bottom}})


# One row per level: length of the playing track, loose-cone groups, cream
# machines, topping stations, obstacles, path cuts, and how far hazards reach
# into the lane (0 = at the edges only, 1 = anywhere).
LEVELS = [
    # len, cone groups, creams, stations, obstacles, cuts, spread
    (80, 4, 1, 6, 1, 1, 0.0),
    (80, 4, 1, 6, 1, 1, 0.0),
    (90, 5, 1, 6, 2, 1, 0.2),
    (95, 5, 2, 6, 2, 1, 0.3),
    (100, 5, 2, 6, 3, 1, 0.3),
    (105, 6, 2, 6, 3, 2, 0.4),
    (110, 6, 2, 7, 3, 2, 0.5),
    (115, 6, 2, 7, 4, 2, 0.5),
    (120, 6, 2, 7, 4, 2, 0.6),
    (125, 7, 2, 7, 5, 2, 0.6),
    (130, 7, 2, 8, 5, 3, 0.7),
    (135, 7, 2, 8, 5, 3, 0.7),
    (140, 7, 2, 8, 6, 3, 0.8),
    (145, 8, 2, 8, 6, 3, 0.8),
    (150, 8, 2, 8, 7, 3, 0.9),
    (155, 8, 2, 8, 7, 4, 0.9),
    (160, 8, 2, 9, 8, 4, 1.0),
    (165, 9, 2, 9, 8, 4, 1.0),
    (170, 9, 2, 9, 9, 4, 1.0),
    (180, 9, 2, 9, 9, 5, 1.0),
]

FINISH = 34  # the rainbow platform stands this far past the playing track


def level(n, length, groups, creams, stations, obstacles, cuts, spread):
    rng = random.Random(1000 + n)
    theme = THEMES[(n - 1) % len(THEMES)]
    rainbow = length + FINISH
    kids = [{"template": "Platform", "tag": theme, "position": [0, -0.25, r((rainbow - 10) / 2)],
             "scale": [4.4, 0.5, r(rainbow + 14)],
             "components": [{"type": "MeshRenderer", "color": THEME_COLOURS[theme]}]}]
    # Slots along the track, 5 units apart from z = 6; each gets one thing.
    slots = [6 + 5 * i for i in range(int((length - 6) / 5) + 1)]
    # Cones first, then a cream machine, then the rest woven together: a cone
    # group, a topping station, a hazard, and so on, so every stretch has
    # something to collect, something to decorate it and something to avoid.
    toppings = [STATION_ORDER[i % len(STATION_ORDER)] for i in range(stations)]
    rng.shuffle(toppings)
    hazards = ["Obstacle"] * obstacles + ["PathCut"] * cuts
    rng.shuffle(hazards)
    cone_groups = ["cones"] * (groups - 2)
    creams_left = ["CreamMachine"] * (creams - 1)
    plan = ["cones", "CreamMachine", "cones"]
    streams = [cone_groups, toppings, hazards]
    while any(streams):
        for stream in streams:
            if stream:
                plan.append(stream.pop(0))
        if creams_left and len(plan) > 8:
            plan.append(creams_left.pop())
    plan += creams_left
    if len(plan) > len(slots):
        raise SystemExit(f"Level{n}: {len(plan)} pieces do not fit in {len(slots)} slots")
    # Spread the plan over the slots evenly.
    step = len(slots) / len(plan)
    # The track runs in sections of 25; within a section all hazards stand on
    # one side, so there is always a lane past them, and the side changes from
    # section to section, so the player has to move across.
    first_side = rng.choice([-1, 1])
    for i, what in enumerate(plan):
        z = slots[min(len(slots) - 1, int(i * step))]
        side = first_side if (z // 25) % 2 == 0 else -first_side
        if what == "cones":
            x = rng.choice([-0.6 * side, -1.2 * side, 0.0]) if spread > 0 else rng.choice([-1.2, -0.6, 0.0, 0.6, 1.2])
            count = rng.randint(3, 5)
            for c in range(count):
                kids.append({"template": "ConeLoose", "position": [r(x), 0, r(z + c * 1.1)]})
        elif what in ("Obstacle", "PathCut"):
            # Hazards start at the edge and reach further in as levels go on.
            x = side * (1.2 - 0.35 * spread * rng.random())
            kids.append({"template": what, "position": [r(x), 0, z]})
        else:
            kids.append({"template": what, "position": [0, 0, z]})
    kids.append({"template": "RainbowPlatform", "position": [0, -0.2, rainbow]})
    write(f"levels/Level{n}.json", {"name": f"Level{n}", "children": kids})


def main():
    pieces()
    score_stage()
    materials()
    for i, row in enumerate(LEVELS, start=1):
        level(i, *row)


if __name__ == "__main__":
    sys.exit(main())
