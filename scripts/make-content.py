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

# Collider layers, by number. Two colliders pair only where a row below says
# so, so each pair some component reacts to pairs and no other is ever tested.
LAYERS = ["Default", "Holder", "Cone", "Cream", "Obstacle", "PathCut", "CreamMachine",
          "Topping", "ScoreHand", "ScoreBlock"]
PAIRS = [
    ["Default", "*"],          # what names no layer meets everything
    ["Holder", "Cone"],        # the holder picks cones up
    ["Cone", "Cone"],          # a stacked cone picks up a loose one
    ["Cone", "Obstacle"],
    ["Cone", "PathCut"],
    ["Cone", "CreamMachine"],
    ["Cream", "Topping"],      # topping machines and gates decorate the cream
    ["ScoreHand", "ScoreBlock"],
]
# The layer of each track piece's trigger.
PIECE_LAYERS = {"Obstacle": "Obstacle", "PathCut": "PathCut", "CreamMachine": "CreamMachine"}


def layer(name):
    return LAYERS.index(name)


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
                {"type": "BoxCollider", "isTrigger": True, "size": size, "center": centre,
                 "layer": layer(PIECE_LAYERS.get(name, "Topping"))},
                detection,
            ],
        })


def score_height(t):
    """The height the follow camera climbs to for a run's money."""
    for lo, hi, d in ((20, 49, 2), (50, 69, 4), (70, 99, 10), (100, 114, 15), (115, 139, 18)):
        if lo <= t <= hi:
            return t - d
    return t


# The score tower. The camera climbs to a height fixed by the money's band
# (score_height), and the hand stops 1.2 above its block, drawn at the block's
# own level; each block is placed so that seen from that height it stands in
# the middle part of a portrait screen, below the top bar and above the claim
# panel, while the blocks keep a pitch at which their numbers never touch.
TOWER_WIDTH = 2.0
PITCH_MIN = 0.62           # labels are 0.32 high
BLOCK_GAP = 0.08           # the seam between two blocks
SLAB_MAX = 0.92
VIEW_LOW, VIEW_MID, VIEW_HIGH = -0.5, 2.6, 6.0  # camera height above the block on screen
STILL_CAMERA = 6.2         # money 0 to 3: the camera does not climb from its stage view
LABEL_X = 0.45             # numbers on the right half; the hand points at them from the left


def camera_height(k):
    return score_height(k) if k > 3 else STILL_CAMERA


def block_heights():
    """Heights as close to the middle of the view as the bounds allow: a
    backward pass keeps room for the pitch below each later block, a forward
    pass takes the middle where it can."""
    upper = [0.0] * (BLOCKS + 1)
    upper[BLOCKS] = camera_height(BLOCKS) - VIEW_LOW
    for k in range(BLOCKS - 1, -1, -1):
        upper[k] = min(camera_height(k) - VIEW_LOW, upper[k + 1] - PITCH_MIN)
    heights = []
    for k in range(BLOCKS + 1):
        low = max(camera_height(k) - VIEW_HIGH, heights[-1] + PITCH_MIN if heights else 0.3)
        y = min(max(camera_height(k) - VIEW_MID, low), upper[k])
        assert y >= low - 1e-9, f"no room for Block_{k}"
        heights.append(y)
    return heights


def score_stage():
    heights = block_heights()
    children = []
    # The lowest block stands above the ground (the still camera looks at it
    # from its stage view); a plinth carries it.
    first_slab = min(heights[1] - heights[0], SLAB_MAX + BLOCK_GAP) - BLOCK_GAP
    plinth = heights[0] - first_slab / 2 - BLOCK_GAP
    children.append({"name": "Plinth", "position": [0, r(plinth / 2), 0.8],
                     "components": [{"type": "MeshRenderer", "mesh": "block", "color": [0.93, 0.7, 0.3, 1],
                                     "meshScale": [TOWER_WIDTH * 0.8, r(plinth), 0.8]}]})
    for k, y in enumerate(heights):
        below = y - heights[k - 1] if k > 0 else SLAB_MAX
        above = heights[k + 1] - y if k < BLOCKS else SLAB_MAX
        slab = min(below, above, SLAB_MAX + BLOCK_GAP) - BLOCK_GAP
        children.append({"template": "ScoreBlock", "name": f"Block_{k}", "position": [0, r(y), 0],
                         "components": [
                             {"type": "TextMesh", "text": str(k)},
                             {"type": "MeshRenderer", "meshScale": [TOWER_WIDTH, r(slab), 1]}]})
        # Where the bands leave the tower a gap (the camera's height jumps at
        # 140), a plain column carries the blocks above; it has no number.
        top_of_lower = y + slab / 2
        if k < BLOCKS and heights[k + 1] - y > 2 * SLAB_MAX:
            span = heights[k + 1] - y - slab / 2 - (min(heights[k + 1] - y, SLAB_MAX) / 2)
            children.append({"name": f"Column_{k}", "position": [0, r(top_of_lower + span / 2), 0.8],
                             "components": [{"type": "MeshRenderer", "mesh": "block",
                                             "color": [0.93, 0.7, 0.3, 1],
                                             "meshScale": [TOWER_WIDTH * 0.6, r(span), 0.8]}]})
    children += [
        # The hand object moves by the rules (local 0, 0, 0 at rest; 1.2 above its
        # block's height when it arrives); the palm and the collider sit 1.2 lower,
        # so the hand is seen, and touches, at its block.
        {"name": "Hand", "tag": "money_hand", "position": [0, 0, 0],
         "components": [
             {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
             {"type": "BoxCollider", "size": [0.6, 0.3, 0.6], "center": [0, -1.2, 0], "isTrigger": True,
              "layer": layer("ScoreHand")},
             {"type": "ScoreBlockAnimation"},
             {"type": "Animator", "controller": {"clips": [
                 {"name": "rest", "tracks": [{"target": "Palm", "property": "scale", "keys": [[0, [1, 1, 1]]]}]},
                 {"name": "wave", "when": "isAnim", "loop": True, "tracks": [
                     {"target": "Palm", "property": "rotation",
                      "keys": [[0, [0, 0, -90]], [0.3, [0, 0, -78]], [0.6, [0, 0, -90]]]},
                     {"target": "Palm", "property": "scale",
                      "keys": [[0, [1, 1, 1]], [0.3, [1.12, 1.12, 1.12]], [0.6, [1, 1, 1]]]}]}]}},
         ],
         "children": [
             # The wrist on the left, beside the tower: the finger points right
             # at the number and stops at the block's edge.
             {"name": "Palm", "position": [-2.1, -1.35, -0.1], "rotation": [0, 0, -90],
              "components": [{"type": "MeshRenderer", "mesh": "hand", "color": [1.0, 0.82, 0.66, 1]}]},
             {"name": "HandTrail", "tag": "score_hand_trail", "position": [-1.7, -1.2, 0],
              "components": [{"type": "TrailRenderer", "time": 0.8, "width": 0.5,
                              "color": [1, 1, 0.6, 0.8]}]}]},
        # Moved to its block's height after a new best run; it stands right of
        # the tower, inside a portrait screen's width.
        {"name": "BestRun", "tag": "high_score", "position": [1.62, 0, -0.6],
         "components": [{"type": "TextMesh", "text": "BEST", "color": [1, 0.85, 0.1, 1],
                         "characterSize": 0.36}]},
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


def physics():
    write("physics.json", {"layers": LAYERS, "pairs": PAIRS})


def main():
    physics()
    pieces()
    score_stage()
    materials()
    for i, row in enumerate(LEVELS, start=1):
        level(i, *row)


if __name__ == "__main__":
    sys.exit(main())
