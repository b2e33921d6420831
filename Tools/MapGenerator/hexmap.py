"""Hex grid geometry and the map text format shared by the generator and its checks.

The board is num_columns x num_rows cells; every odd column is offset by half a tile towards
higher rows, and the tile index is num_rows * column + row.
"""

import math

SQRT3 = math.sqrt(3.0)

SOLDIER_DIGITS = ".123456789ABCDEFG"  # 0 to 16 soldiers, one character each


def index_of(columns, rows, c, r):
    return rows * c + r


def neighbours(columns, rows, c, r):
    """The existing neighbours in direction order 0 to 5."""
    e = 1 if c % 2 == 0 else 0
    result = []
    candidates = [
        (c, r - 1),
        (c + 1, r - e),
        (c + 1, r + 1 - e),
        (c, r + 1),
        (c - 1, r + 1 - e),
        (c - 1, r - e),
    ]
    for nc, nr in candidates:
        if 0 <= nc < columns and 0 <= nr < rows:
            result.append((nc, nr))
    return result


def to_cube(c, r):
    x = c
    z = r - (c - (c & 1)) // 2
    return x, -x - z, z


def distance(a, b):
    ax, ay, az = to_cube(*a)
    bx, by, bz = to_cube(*b)
    return (abs(ax - bx) + abs(ay - by) + abs(az - bz)) // 2


def centre(c, r):
    return 1.5 * c, SQRT3 * (r + 0.5 * (c & 1))


def cell_at(x, y):
    """The cell whose centre is at (x, y), or None when no centre is there."""
    c = round(x / 1.5)
    r = round(y / SQRT3 - 0.5 * (c & 1))
    cx, cy = centre(c, r)
    if abs(cx - x) > 1e-6 or abs(cy - y) > 1e-6:
        return None
    return c, r


class Tile:
    def __init__(self, layers=0, owner=0, soldiers=0, structure=".", shells=0):
        self.layers = layers
        self.owner = owner
        self.soldiers = soldiers
        self.structure = structure  # '.', 'H', 'B', 'C'; lower case: built but inactive
        self.shells = shells


class Map:
    def __init__(self, name, players, columns, rows, comment=""):
        self.name = name
        self.players = players
        self.columns = columns
        self.rows = rows
        self.comment = comment
        self.tiles = {(c, r): Tile() for c in range(columns) for r in range(rows)}

    def land(self):
        return [cell for cell, t in self.tiles.items() if t.layers > 0]


GRIDS = ("layers", "owners", "soldiers", "structures", "shells")


def _cell_char(grid, tile):
    if grid == "layers":
        return "." if tile.layers == 0 else str(tile.layers)
    if grid == "owners":
        return "." if tile.owner == 0 else str(tile.owner)
    if grid == "soldiers":
        return SOLDIER_DIGITS[tile.soldiers]
    if grid == "structures":
        return tile.structure
    return "." if tile.shells == 0 else str(tile.shells)


def format_map(m):
    lines = []
    for text in m.comment.strip().splitlines():
        lines.append("# " + text if text else "#")
    lines += ["name: " + m.name, "players: %d" % m.players,
              "columns: %d" % m.columns, "rows: %d" % m.rows]
    for grid in GRIDS:
        if grid == "shells" and all(t.shells == 0 for t in m.tiles.values()):
            continue
        lines += ["", grid + ":"]
        for r in range(m.rows):
            for parity in (0, 1):
                row = [" "] * (2 * m.columns - 1)
                for c in range(parity, m.columns, 2):
                    row[2 * c] = _cell_char(grid, m.tiles[(c, r)])
                lines.append("".join(row).rstrip())
    return "\n".join(lines) + "\n"


def parse_map(text):
    """Reads the text form back; raises ValueError naming the line of a fault."""
    header = {}
    grids = {}
    comment = []
    current = None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("#"):
            if not header:
                comment.append(line[2:])
            continue
        if not line.strip():
            continue
        if line.rstrip().endswith(":") and line.strip()[:-1] in GRIDS:
            current = line.strip()[:-1]
            grids[current] = []
            continue
        if current is None:
            key, _, value = line.partition(":")
            header[key.strip()] = value.strip()
            continue
        grids[current].append((number, line.rstrip()))
    m = Map(header["name"], int(header["players"]), int(header["columns"]), int(header["rows"]),
            "\n".join(comment))
    for grid, lines in grids.items():
        if len(lines) != 2 * m.rows:
            raise ValueError("%s: %d lines, expected %d" % (grid, len(lines), 2 * m.rows))
        for i, (number, line) in enumerate(lines):
            r, parity = divmod(i, 2)
            for x, ch in enumerate(line):
                c = x // 2
                if x % 2 == 1 or c % 2 != parity or c >= m.columns:
                    if ch != " ":
                        raise ValueError("line %d: character outside a cell" % number)
                    continue
                t = m.tiles[(c, r)]
                if grid == "layers":
                    t.layers = 0 if ch == "." else int(ch)
                elif grid == "owners":
                    t.owner = 0 if ch == "." else int(ch)
                elif grid == "soldiers":
                    t.soldiers = SOLDIER_DIGITS.index(ch)
                elif grid == "structures":
                    if ch not in ".HBChbc":
                        raise ValueError("line %d: unknown structure %r" % (number, ch))
                    t.structure = ch
                else:
                    t.shells = 0 if ch == "." else int(ch)
    return m
