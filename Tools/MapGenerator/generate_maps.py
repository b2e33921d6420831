#!/usr/bin/env python3
"""Writes the level maps under content/maps/ from seeds and symmetry rules, and checks them.

Every generated level is symmetric: the board's shape, heights and starts are the same seen
from every seat (a mirror or half turn for two players, a third of a turn for three, two mirrors
for four), so no seat starts with more land, height or room. The tutorial maps are drawn by hand
in tutorial_maps.py. Deterministic: the same script gives byte-identical files.

    Tools/MapGenerator/generate_maps.py [content-folder]
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from hexmap import Map, Tile, centre, cell_at, distance, format_map, neighbours, parse_map  # noqa: E402
import tutorial_maps  # noqa: E402

# Every board holds at most 121 cells: the computer opponent numbers tiles 1 to 121.
MAX_CELLS = 121


class Symmetry:
    """A group of plane maps (as functions of a cell centre) that carry the hex lattice onto itself."""

    def __init__(self, kind, columns, rows):
        self.kind = kind
        self.columns = columns
        self.rows = rows
        mid_x = 1.5 * (columns - 1) / 2.0
        if kind == "mirror":  # left-right mirror through the middle column (odd column count)
            self.ops = [lambda x, y: (x, y), lambda x, y: (2 * mid_x - x, y)]
        elif kind == "halfturn":  # half turn about the board's middle (even column count)
            mid_y = centre(0, rows - 1)[1] / 2.0 + centre(1, 0)[1] / 2.0
            self.ops = [lambda x, y: (x, y), lambda x, y: (2 * mid_x - x, 2 * mid_y - y)]
        elif kind == "thirdturn":  # turns of 120 degrees about the middle cell
            cx, cy = centre(columns // 2, rows // 2)
            self.ops = [self._rotation(cx, cy, k * 2 * math.pi / 3) for k in range(3)]
        elif kind == "twomirrors":  # left-right and top-bottom mirrors (odd column count)
            mid_y = centre(0, rows - 1)[1] / 2.0
            self.ops = [
                lambda x, y: (x, y),
                lambda x, y: (2 * mid_x - x, y),
                lambda x, y: (2 * mid_x - x, 2 * mid_y - y),
                lambda x, y: (x, 2 * mid_y - y),
            ]
        else:
            raise ValueError(kind)

    @staticmethod
    def _rotation(cx, cy, angle):
        cos_a, sin_a = math.cos(angle), math.sin(angle)

        def op(x, y):
            dx, dy = x - cx, y - cy
            return cx + dx * cos_a - dy * sin_a, cy + dx * sin_a + dy * cos_a

        return op

    def image(self, k, cell):
        x, y = centre(*cell)
        nx, ny = self.ops[k](x, y)
        result = cell_at(round(nx, 9), round(ny, 9))
        if result is None:
            result = cell_at(nx, ny)
        if result is None:
            # The turn's rounding can leave tiny errors; snap to the nearest centre.
            c = round(nx / 1.5)
            r = round(ny / math.sqrt(3.0) - 0.5 * (c & 1))
            cx, cy = centre(c, r)
            if abs(cx - nx) < 1e-4 and abs(cy - ny) < 1e-4:
                result = (c, r)
        if result is None:
            return None
        c, r = result
        if 0 <= c < self.columns and 0 <= r < self.rows:
            return result
        return None

    def orbit(self, cell):
        """The images of the cell in seat order, or None when one falls off the board."""
        images = [self.image(k, cell) for k in range(len(self.ops))]
        return None if any(i is None for i in images) else images


def connected(cells, columns, rows):
    cells = set(cells)
    if not cells:
        return True
    start = next(iter(cells))
    seen = {start}
    stack = [start]
    while stack:
        c, r = stack.pop()
        for n in neighbours(columns, rows, c, r):
            if n in cells and n not in seen:
                seen.add(n)
                stack.append(n)
    return len(seen) == len(cells)


def hop_distances(start, cells, columns, rows):
    dist = {start: 0}
    queue = [start]
    for cell in queue:
        for n in neighbours(columns, rows, *cell):
            if n in cells and n not in dist:
                dist[n] = dist[cell] + 1
                queue.append(n)
    return dist


# Fewest steps over land between two homes: seats that start within reach of each other's first
# move would decide the match before it begins.
MIN_HOME_STEPS = {2: 6, 3: 6, 4: 5}


def generate_level(design):
    """Builds one symmetric level from its design; tries further seeds (in a fixed order) until
    the homes lie far enough apart."""
    for attempt in range(100):
        m = _generate_level(design, design[6] + 1000 * attempt)
        if m is not None:
            return m
    raise RuntimeError(design[0] + ": no seed gives homes far enough apart")


def _generate_level(design, seed):
    name, players, columns, rows, kind, land = design[:6]
    options = design[7] if len(design) > 7 else {}
    rng = random.Random(seed)
    sym = Symmetry(kind, columns, rows)
    seats = len(sym.ops)
    assert seats == players, name

    orbits = {}
    for c in range(columns):
        for r in range(rows):
            o = sym.orbit((c, r))
            if o is not None:
                orbits[(c, r)] = o
    valid = set(orbits)

    def orbit_set(cell):
        return set(orbits[cell])

    # Grow a symmetric connected shape from the middle.
    mid = min(valid, key=lambda cell: (distance(cell, (columns // 2, rows // 2)), cell))
    shape = orbit_set(mid)
    stretch = options.get("stretch", 1.0)
    while len(shape) < land:
        frontier = sorted({n for cell in shape for n in neighbours(columns, rows, *cell)
                           if n in valid and n not in shape})
        if not frontier:
            break
        weights = []
        for cell in frontier:
            x, y = centre(*cell)
            mx, my = centre(columns // 2, rows // 2)
            # Stretch favours growing along the columns (wide boards) or rows (tall boards).
            d = math.hypot((x - mx) / stretch, (y - my) * stretch)
            weights.append(1.0 / (1.0 + d) ** options.get("compactness", 1.0))
        pick = rng.choices(frontier, weights)[0]
        shape |= orbit_set(pick)

    # Lakes: remove a few orbits away from the edge while the land stays connected.
    for _ in range(options.get("lakes", 0)):
        inner = sorted(cell for cell in shape
                       if all(n in shape for n in neighbours(columns, rows, *cell))
                       and len(neighbours(columns, rows, *cell)) == 6)
        rng.shuffle(inner)
        for cell in inner:
            trial = shape - orbit_set(cell)
            if connected(trial, columns, rows):
                shape = trial
                break

    # Homes: the land cell farthest from its own images (by straight-line hops), preferring
    # cells with at least two land neighbours for the starting cluster.
    def home_score(cell):
        # Walking distance over land to the nearest other seat's home; seats cut off by water
        # count by straight distance.
        others = orbits[cell][1:]
        walk = hop_distances(cell, shape, columns, rows)
        spread = min(walk.get(o, distance(cell, o)) for o in others)
        around = sum(1 for n in neighbours(columns, rows, *cell) if n in shape)
        return (spread if around >= 3 else -1, around, cell)

    candidates = sorted(shape, key=home_score, reverse=True)
    reach = options.get("home_reach", 1.0)
    best = home_score(candidates[0])[0]
    pool = [cell for cell in candidates if home_score(cell)[0] >= best * reach]
    home = pool[rng.randrange(len(pool))]
    homes = orbits[home]
    if home_score(home)[0] < MIN_HOME_STEPS[players]:
        return None
    cluster = [n for n in neighbours(columns, rows, *home) if n in shape]
    rng.shuffle(cluster)
    cluster = [home] + sorted(cluster[:2])
    taken = set()
    for k in range(seats):
        for cell in cluster:
            image = sym.image(k, cell)
            assert image not in taken, name + ": starting clusters touch"
            taken.add(image)

    # Islands: small neutral pieces of land off the coast, reached only by carrier.
    islands = set()
    for _ in range(options.get("islands", 0)):
        taken = shape | islands
        free = sorted(cell for cell in valid
                      if all(distance(image, other) >= 3 for image in orbits[cell] for other in taken))
        if not free:
            break
        island = orbit_set(free[rng.randrange(len(free))])
        for _ in range(rng.randint(1, 3)):
            grow = sorted({n for cell in island for n in neighbours(columns, rows, *cell)
                           if n in valid and n not in island
                           and all(distance(image, other) >= 2 for image in orbits[n] for other in taken)})
            if not grow:
                break
            island |= orbit_set(grow[rng.randrange(len(grow))])
        islands |= island
    land_cells = shape | islands

    # Heights: per orbit, higher inland, lower on the coasts, with some noise.
    m = Map(name, players, columns, rows, design_comment(design))
    heights = {}
    for cell in sorted(land_cells):
        if cell in heights:
            continue
        coast = sum(1 for n in neighbours(columns, rows, *cell) if n not in land_cells) + (
            6 - len(neighbours(columns, rows, *cell)))
        base = 3 if coast == 0 else (2 if coast <= 2 else 1)
        base += rng.choice((-1, 0, 0, 0, 1))
        layers = max(1, min(options.get("max_layers", 4), base))
        for image in orbits[cell]:
            heights[image] = layers
    for cell, layers in heights.items():
        m.tiles[cell].layers = layers

    # Neutral harvesters or garrisons placed by option, symmetric like everything else.
    for k in range(seats):
        for i, cell in enumerate(cluster):
            image = sym.image(k, cell)
            t = m.tiles[image]
            t.layers = 3
            t.owner = k + 1
            t.soldiers = 6 if i == 0 else 2
            t.structure = "B" if i == 0 else "."
    for cell in options.get("neutral_soldiers", []):
        for image in orbits[cell]:
            if m.tiles[image].layers > 0 and m.tiles[image].owner == 0:
                m.tiles[image].soldiers = 3
    return m


# The tile record's maximum number of layers; a map may not start a tile higher.
MAX_LAYERS = 4


def compensate(m, options):
    """Measured compensation for a seat the turn order or the shape works against: single neutral
    cells made land or sea ("cell_layers"), more (or fewer) layers on that player's start tiles
    ("start_layers") and on the land next to them ("near_layers"), applied after the symmetric
    level is checked for equal shares and kept within 1 to MAX_LAYERS. Adds a header line per
    change."""
    lines = []
    cells_set = []
    # Neutral cells made land or sea ("cell_layers": {(column, row): layers, 0 for sea}), before the
    # layers below so that "the land next to its start" is the land the map shows.
    for (c, r), layers in sorted(options.get("cell_layers", {}).items()):
        t = m.tiles.get((c, r))
        if t is None or t.owner or not 0 <= layers <= MAX_LAYERS:
            raise ValueError("%s: cell %d,%d must be an unowned cell of the board and %d layers 0 to %d"
                             % (m.name, c, r, layers, MAX_LAYERS))
        t.layers = layers
        t.soldiers = 0
        cells_set.append((c, r))
    for key, where in (("start_layers", "its start tiles"), ("near_layers", "the land next to its start")):
        for player, delta in sorted(options.get(key, {}).items()):
            starts = [cell for cell, t in m.tiles.items() if t.owner == player]
            if key == "start_layers":
                cells = starts
            else:
                cells = sorted({n for cell in starts for n in neighbours(m.columns, m.rows, *cell)
                                if m.tiles[n].layers > 0 and m.tiles[n].owner == 0})
            for cell in cells:
                t = m.tiles[cell]
                t.layers = max(1, min(MAX_LAYERS, t.layers + delta))
            lines.append("Player %d has %s layer%s %s on %s: a measured compensation."
                         % (player, {1: "one", 2: "two", 3: "three"}.get(abs(delta), str(abs(delta))), "" if abs(delta) == 1 else "s",
                            "more" if delta > 0 else "fewer", where))
    # The cells' lines give their final layers: a layer more or fewer next to a start may change them.
    lines[:0] = ["Cell %d,%d is %s: a measured compensation." % (c, r, describe_layers(m.tiles[(c, r)].layers))
                 for c, r in cells_set]
    if lines:
        m.comment = m.comment.rstrip("\n") + "\n" + "\n".join(lines)
    return lines


def describe_layers(layers):
    return "sea" if layers == 0 else "land of %d layer%s" % (layers, "" if layers == 1 else "s")


def design_comment(design):
    name, players, columns, rows, kind, land = design[:6]
    words = {"mirror": "mirrored left to right", "halfturn": "the same after a half turn",
             "thirdturn": "the same after a third of a turn",
             "twomirrors": "mirrored left to right and top to bottom"}
    return ("%s: %d players on %d x %d cells, about %d land tiles, %s.\n"
            "Generated by Tools/MapGenerator/generate_maps.py; edit its line there, not this file."
            % (name, players, columns, rows, land, words[kind]))


# name, players, columns, rows, symmetry, land tiles, seed, options
LEVELS = [
    ("Strait", 2, 11, 11, "mirror", 40, 11, {"stretch": 1.6, "cell_layers": {(9, 7): 1}}),
    ("TwinPeaks", 2, 10, 12, "halfturn", 46, 12, {"cell_layers": {(7, 4): 1, (8, 4): 1, (9, 5): 1}}),
    ("Causeway", 2, 13, 9, "mirror", 34, 13, {"stretch": 2.2, "compactness": 2.0, "start_layers": {2: 1},
                                                "near_layers": {1: 1}, "cell_layers": {(6, 4): 0}}),
    ("Archipelago", 2, 12, 10, "halfturn", 52, 14, {"lakes": 2, "islands": 4, "start_layers": {2: 1},
                                                    "cell_layers": {(2, 7): 1, (3, 7): 3}}),
    ("Crater", 2, 11, 11, "mirror", 70, 15, {"lakes": 3, "compactness": 2.0, "cell_layers": {(8, 8): 3, (9, 7): 4}}),
    ("Hourglass", 2, 9, 13, "mirror", 44, 16, {"stretch": 0.6, "start_layers": {2: 1}, "cell_layers": {(2, 2): 1}}),
    ("Ridge", 2, 8, 15, "halfturn", 50, 17, {"stretch": 0.5, "near_layers": {2: 1}, "cell_layers": {(0, 11): 0, (7, 4): 1}}),
    ("Lagoon", 2, 11, 11, "mirror", 64, 18, {"lakes": 5, "cell_layers": {(2, 6): 1, (3, 4): 1, (10, 2): 1}}),
    ("Bastions", 2, 12, 10, "halfturn", 60, 19, {"compactness": 2.5, "cell_layers": {(6, 7): 4}}),
    ("Fjord", 2, 13, 9, "mirror", 56, 20, {"lakes": 4, "stretch": 1.5, "start_layers": {1: -2, 2: -1}, "cell_layers": {(3, 4): 1}}),
    ("Terraces", 2, 10, 12, "halfturn", 76, 21, {"compactness": 0.5, "cell_layers": {(4, 2): 2, (8, 10): 1}}),
    ("Maelstrom", 2, 11, 11, "mirror", 88, 22, {"lakes": 8, "near_layers": {1: -1, 2: -1},
                                                "cell_layers": {(0, 4): 4, (0, 5): 3, (1, 6): 1, (9, 6): 1,
                                                                (10, 9): 3}}),
    ("Trefoil", 3, 11, 11, "thirdturn", 42, 31, {"start_layers": {2: 1}, "cell_layers": {(3, 5): 4, (6, 3): 3, (9, 8): 0}}),
    ("Delta", 3, 11, 11, "thirdturn", 48, 32, {"compactness": 0.5, "cell_layers": {(7, 7): 1, (8, 5): 4, (5, 3): 1}}),
    ("ThreeRivers", 3, 11, 11, "thirdturn", 66, 33, {"lakes": 4, "start_layers": {2: 1}}),
    ("Tripod", 3, 11, 11, "thirdturn", 39, 6503, {"compactness": 3.0, "cell_layers": {(3, 7): 2}}),
    ("Crown", 3, 11, 11, "thirdturn", 72, 6612, {"lakes": 2}),
    ("Shards", 3, 11, 11, "thirdturn", 54, 6733, {"lakes": 6, "compactness": 0.3, "islands": 2}),
    ("Pinwheel", 3, 11, 11, "thirdturn", 57, 37, {"compactness": 0.7, "cell_layers": {(4, 9): 1}}),
    ("Cauldron", 3, 11, 11, "thirdturn", 78, 6915, {"lakes": 1, "compactness": 2.0, "cell_layers": {(3, 8): 4}}),
    ("Triad", 3, 11, 11, "thirdturn", 45, 39, {"lakes": 1, "cell_layers": {(0, 4): 0, (3, 6): 1, (3, 9): 1, (4, 5): 3}}),
    ("Summit", 3, 11, 11, "thirdturn", 60, 40, {"compactness": 2.0, "start_layers": {1: 1},
                                                "near_layers": {1: -1, 2: -1, 3: -2},
                                                "cell_layers": {(3, 5): 1, (4, 5): 2, (5, 6): 2, (6, 5): 2,
                                                                (9, 2): 0, (10, 5): 0}}),
    ("Mesa", 3, 11, 11, "thirdturn", 51, 41, {"max_layers": 3, "start_layers": {3: 1},
                                           "near_layers": {3: -1}}),
    ("Windmill", 3, 11, 11, "thirdturn", 84, 42, {"lakes": 7, "cell_layers": {(4, 9): 1, (5, 5): 2}}),
    ("FourCorners", 4, 11, 11, "twomirrors", 48, 51, {"cell_layers": {(2, 6): 1, (2, 9): 1}, "near_layers": {2: -1}}),
    ("Crossroads", 4, 11, 11, "twomirrors", 60, 52, {"lakes": 4, "cell_layers": {(0, 1): 1, (0, 9): 1, (1, 3): 2, (2, 8): 1, (7, 8): 0,
                                                                                 (3, 2): 4, (3, 3): 3, (9, 3): 2, (10, 1): 1,
                                                                                 (10, 9): 1}}),
    ("Quadrant", 4, 13, 9, "twomirrors", 56, 53, {"stretch": 1.6, "cell_layers": {(7, 5): 1, (7, 6): 3}, "near_layers": {3: 1}}),
    ("Compass", 4, 9, 13, "twomirrors", 52, 54, {"stretch": 0.6, "cell_layers": {(4, 8): 1}}),
    ("Plateau", 4, 11, 11, "twomirrors", 80, 55, {"compactness": 2.0, "cell_layers": {(9, 9): 1}}),
    ("Atoll", 4, 11, 11, "twomirrors", 72, 56, {"lakes": 8, "islands": 2, "near_layers": {4: -1},
                                                "cell_layers": {(9, 0): 1, (1, 0): 1, (9, 9): 1, (0, 0): 0,
                                                                (10, 0): 0, (0, 10): 0, (10, 10): 0, (9, 6): 0,
                                                                (10, 3): 1}}),
    ("Moat", 4, 13, 9, "twomirrors", 76, 57, {"lakes": 5, "start_layers": {4: 1},
                                              "cell_layers": {(2, 0): 0, (2, 1): 1, (2, 8): 0, (10, 0): 0}}),
    ("Labyrinth", 4, 11, 11, "twomirrors", 88, 58, {"lakes": 10, "cell_layers": {(0, 8): 2, (10, 8): 0}}),
    ("Citadel", 4, 9, 13, "twomirrors", 68, 59, {"compactness": 2.5, "start_layers": {3: 1, 4: 1},
                                                 "cell_layers": {(1, 7): 3, (2, 4): 2, (4, 1): 1, (4, 2): 2, (4, 3): 1,
                                                                 (4, 9): 1, (4, 10): 2, (4, 11): 1, (5, 3): 2}}),
    ("Marsh", 4, 11, 11, "twomirrors", 64, 60, {"max_layers": 2, "near_layers": {1: -1},
                                              "cell_layers": {(1, 2): 0, (2, 4): 1, (2, 5): 2, (3, 1): 1, (8, 0): 1,
                                                              (9, 2): 0}}),
    ("Reef", 4, 13, 9, "twomirrors", 44, 8404, {"compactness": 0.4, "islands": 2}),
    ("Cloverleaf", 4, 11, 11, "twomirrors", 92, 62, {"lakes": 4, "compactness": 0.8,
                                                     "start_layers": {1: -1}, "near_layers": {3: 1},
                                                     "cell_layers": {(0, 7): 0, (1, 2): 1}}),
]

# The campaign: six maps per faction, Kangaroo, Pirates, Kartel, Empire; each arc grows from
# two players to four.
CAMPAIGN = [
    ("Outback", 2, 11, 11, "mirror", 36, 101, {}),
    ("DryCreek", 2, 10, 12, "halfturn", 44, 102, {}),
    ("Billabong", 3, 11, 11, "thirdturn", 45, 103, {"lakes": 1}),
    ("RedGorge", 3, 11, 11, "thirdturn", 54, 104, {}),
    ("Saltpan", 4, 11, 11, "twomirrors", 56, 105, {"max_layers": 3}),
    ("Songline", 4, 11, 11, "twomirrors", 68, 106, {"lakes": 2}),
    ("Smugglers", 2, 12, 10, "halfturn", 48, 107, {"lakes": 4}),
    ("ParrotCove", 2, 11, 11, "mirror", 52, 108, {"lakes": 3, "islands": 2}),
    ("Shipwreck", 3, 11, 11, "thirdturn", 48, 109, {"lakes": 4}),
    ("SkullIsle", 3, 11, 11, "thirdturn", 63, 110, {"lakes": 3, "islands": 3}),
    ("TreasureBay", 4, 13, 9, "twomirrors", 60, 111, {"lakes": 4, "islands": 2}),
    ("Corsair", 4, 11, 11, "twomirrors", 76, 112, {"lakes": 6}),
    ("Foundry", 2, 13, 9, "mirror", 50, 113, {"compactness": 2.0}),
    ("Quarry", 2, 10, 12, "halfturn", 58, 114, {"max_layers": 4, "compactness": 2.0}),
    ("Smokestack", 3, 11, 11, "thirdturn", 57, 115, {"compactness": 2.0}),
    ("Syndicate", 3, 11, 11, "thirdturn", 69, 116, {"lakes": 2}),
    ("Vault", 4, 9, 13, "twomirrors", 64, 117, {"compactness": 2.0}),
    ("Kingpin", 4, 11, 11, "twomirrors", 84, 118, {"lakes": 3}),
    ("Frontier", 2, 8, 15, "halfturn", 54, 119, {"stretch": 0.5}),
    ("Garrison", 2, 11, 11, "mirror", 66, 120, {"compactness": 2.5}),
    ("Glacier", 3, 11, 11, "thirdturn", 66, 121, {"max_layers": 3}),
    ("Parliament", 3, 11, 11, "thirdturn", 75, 122, {"lakes": 3}),
    ("IronCrown", 4, 13, 9, "twomirrors", 80, 123, {"lakes": 3}),
    ("Throne", 4, 11, 11, "twomirrors", 92, 124, {"lakes": 5}),
]


def check_map(m, expect_players=None):
    """The content rules every map must keep; returns a list of faults."""
    faults = []
    if m.columns * m.rows > MAX_CELLS:
        faults.append("more than %d cells" % MAX_CELLS)
    if expect_players is not None and m.players != expect_players:
        faults.append("made for %d players, listed for %d" % (m.players, expect_players))
    # BuildMatchFromLevel focuses player k on column columns / 2 + k + 1.
    if m.columns // 2 + m.players >= m.columns:
        faults.append("too narrow for the default focus of %d players" % m.players)
    owners = {t.owner for t in m.tiles.values() if t.owner}
    if owners != set(range(1, m.players + 1)):
        faults.append("owners %s, expected 1 to %d" % (sorted(owners), m.players))
    for (c, r), t in m.tiles.items():
        where = "%d,%d" % (c, r)
        if t.layers == 0 and (t.owner or t.soldiers or t.structure != "." or t.shells):
            faults.append(where + ": sea cell with an owner, soldiers or a structure")
        if t.layers > MAX_LAYERS:
            faults.append(where + ": more than %d layers" % MAX_LAYERS)
        if t.soldiers > 16:
            faults.append(where + ": more than 16 soldiers")
        if t.shells and t.structure not in "Cc":
            faults.append(where + ": shells without a cannon")
        if t.shells > 9:
            faults.append(where + ": more than 9 shells")
        if t.owner == 0 and t.structure != ".":
            faults.append(where + ": structure on an unowned tile")
    return faults


def fairness(m):
    """Land, height and structures nearest to each seat (ties shared): equal on fair maps."""
    land = set(m.land())
    homes = {}
    for cell, t in m.tiles.items():
        if t.structure == "B" and t.owner:
            homes[t.owner] = cell
    dists = {p: hop_distances(h, land, m.columns, m.rows) for p, h in homes.items()}
    share = {p: 0.0 for p in homes}
    for cell in land:
        known = {p: d[cell] for p, d in dists.items() if cell in d}
        if not known:
            continue
        best = min(known.values())
        winners = [p for p, d in known.items() if d == best]
        for p in winners:
            share[p] += m.tiles[cell].layers / len(winners)
    return share


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
    failed = False
    written = []
    for folder, designs in (("levels", LEVELS), ("campaign", CAMPAIGN)):
        for number, design in enumerate(designs):
            m = generate_level(design)
            options = design[7] if len(design) > 7 else {}
            share = fairness(parse_map(format_map(m)))
            if max(share.values()) - min(share.values()) > 1e-9:
                faults = ["unequal shares %s" % share]
            else:
                faults = []
            compensate(m, options)
            text = format_map(m)
            again = parse_map(text)
            assert format_map(again) == text, m.name
            faults += check_map(again, design[1])
            if not options.get("islands") and not connected(again.land(), again.columns, again.rows):
                faults.append("land not connected")
            for f in faults:
                print("%s: %s" % (m.name, f))
                failed = True
            path = os.path.join(content, "maps", folder, "%02d_%s.map" % (number, m.name))
            write(path, text)
            written.append(path)
    for number, m in enumerate(tutorial_maps.build()):
        text = format_map(m)
        for f in check_map(parse_map(text), 2):
            print("%s: %s" % (m.name, f))
            failed = True
        path = os.path.join(content, "maps", "tutorial", "%02d_%s.map" % (number, m.name))
        write(path, text)
        written.append(path)
    print("%d maps written" % len(written))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
