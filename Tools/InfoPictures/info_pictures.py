#!/usr/bin/env python3
"""Draws the pictures of the tutorial's information popup as SVG, one per step, in the HUD's look.

Each picture is a small piece of board seen from above at an angle: tile tops of pale grass with
their owner's rim, their layers as bands on the side, the sea around them, and what the step is
about drawn over them in the HUD's pictogram style. Everything is placed by hand in the tables
below, with no randomness, so the same script always writes the same bytes.

    python3 Tools/InfoPictures/info_pictures.py content/movies/gameUI/pictures

writes info<Key>.svg for each step there; --check compares instead and fails on any difference.
"""

import math
import os
import sys

WIDTH, HEIGHT = 240, 160

SEA = "#3e7890"
SEA_LINE = "#5d93a8"
TOP = "#dae894"
EARTH = ("#8c6f4e", "#6e563d")
OUTLINE = "#10161c"
LIGHT = "#f2f5f7"
SOFT = "#c9d4dc"
ORANGE = "#e69f00"
SKY = "#56b4e9"
CREAM = "#fff3d6"
# The learner's and the opponent's colours: vermilion and deep blue, the first two factions.
OWNERS = {1: "#e54902", 2: "#0e4994"}
OWNER_LIGHT = {1: "#ffb08a", 2: "#9cc3f5"}

# A flat-topped hex seen at an angle: corner radius, vertical squash, one layer's band.
RADIUS = 24.0
SQUASH = 0.6
BAND = 5.5


def fmt(value):
    text = "%.1f" % value
    return text[:-2] if text.endswith(".0") else text


def points(pairs):
    return " ".join(fmt(x) + "," + fmt(y) for x, y in pairs)


def centre_of(column, row):
    """Centre of a cell's ground (before its layers raise it); odd columns sit half a row lower."""
    x = 32.0 + column * RADIUS * 1.5
    y = 36.0 + (row + (0.5 if column % 2 else 0.0)) * RADIUS * math.sqrt(3.0) * SQUASH
    return x, y


def hexagon(x, y, scale=1.0):
    return [(x + RADIUS * scale * math.cos(math.radians(a)),
             y + RADIUS * scale * SQUASH * math.sin(math.radians(a))) for a in range(0, 360, 60)]


class Picture:
    """A drawing of width x height units, written to be shown `shown` times that size."""

    def __init__(self, title, width=WIDTH, height=HEIGHT, shown=1.0):
        self.title = title
        self.width, self.height, self.shown = width, height, shown
        self.parts = []
        self.tiles = []

    def add(self, element):
        self.parts.append(element)

    # --- the board ---------------------------------------------------------------------------

    def sea(self):
        self.add('<rect x="1" y="1" width="%d" height="%d" rx="8" fill="%s"/>'
                 % (self.width - 2, self.height - 2, SEA))
        for row, y in enumerate(range(22, self.height - 8, 26)):
            x = 14 + (row % 2) * 30
            while x < self.width - 40:
                self.add('<path d="M%s,%s q5,-3 10,0 t10,0" fill="none" stroke="%s" stroke-width="1.5" '
                         'stroke-linecap="round"/>' % (fmt(x), fmt(y), SEA_LINE))
                x += 64

    def tile(self, column, row, layers, owner=0, ring=None, faded=False):
        """Queues a tile; tiles are drawn back to front by draw_tiles."""
        self.tiles.append((column, row, layers, owner, ring, faded))

    def top_of(self, column, row, layers):
        x, y = centre_of(column, row)
        return x, y - layers * BAND

    def draw_tiles(self):
        order = sorted(self.tiles, key=lambda t: (centre_of(t[0], t[1])[1], t[0]))
        for column, row, layers, owner, ring, faded in order:
            x, y = centre_of(column, row)
            top = y - layers * BAND
            corners = hexagon(x, top)
            opacity = ' opacity="0.55"' if faded else ''
            group = []
            if layers > 0:
                # The near half of the rim, dropped to the ground: the tile's side.
                near = [corners[0], corners[1], corners[2], corners[3]]
                ground = [(px, py + layers * BAND) for px, py in reversed(near)]
                group.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="1.2" '
                             'stroke-linejoin="round"/>' % (points(near + ground), EARTH[0], OUTLINE))
                for band in range(1, layers + 1):
                    if band % 2 == 0:
                        strip = [(px, py + (band - 1) * BAND) for px, py in near] + \
                                [(px, py + band * BAND) for px, py in reversed(near)]
                        group.append('<polygon points="%s" fill="%s"/>' % (points(strip), EARTH[1]))
                    if band < layers:
                        line = [(px, py + band * BAND) for px, py in near]
                        group.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="0.8" '
                                     'stroke-opacity="0.6"/>' % (points(line), OUTLINE))
            rim = OWNERS.get(owner)
            group.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="1.2" stroke-linejoin="round"/>'
                         % (points(corners), TOP, OUTLINE))
            if rim:
                group.append('<polygon points="%s" fill="none" stroke="%s" stroke-width="3" '
                             'stroke-linejoin="round"/>' % (points(hexagon(x, top, 0.84)), rim))
            if ring:
                group.append('<polygon points="%s" fill="none" stroke="%s" stroke-width="2.5" '
                             'stroke-dasharray="4 3" stroke-linejoin="round"/>' % (points(hexagon(x, top, 1.12)), ring))
            self.add('<g%s>%s</g>' % (opacity, "".join(group)))
        self.tiles = []

    def sunk(self, column, row):
        """Rings on the water where a tile went down."""
        x, y = centre_of(column, row)
        for scale, width in ((0.9, 2.0), (0.55, 1.5)):
            self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-width="%s"/>'
                     % (fmt(x), fmt(y), fmt(RADIUS * scale), fmt(RADIUS * scale * SQUASH), SKY, fmt(width)))

    def sinking(self, column, row):
        """A tile going under: its top awash at the waterline, rings spreading round it."""
        x, y = centre_of(column, row)
        self.add('<polygon points="%s" fill="%s" fill-opacity="0.55" stroke="%s" stroke-width="1.2" '
                 'stroke-linejoin="round"/>' % (points(hexagon(x, y + 3)), TOP, OUTLINE))
        self.add('<path d="M%s,%s q6,-4 12,0 t12,0 t12,0" fill="none" stroke="%s" stroke-width="2.5" '
                 'stroke-linecap="round"/>' % (fmt(x - 18), fmt(y + 6), SKY))
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-width="1.5"/>'
                 % (fmt(x), fmt(y + 3), fmt(RADIUS * 1.25), fmt(RADIUS * 1.25 * SQUASH), SKY))

    # --- what stands on the tiles ------------------------------------------------------------

    def soldiers(self, x, y, owner, count=3):
        """A small crowd: up to three figures, the owner's colour with a light edge."""
        offsets = [(0, 0), (-7, 3), (7, 3)][:count]
        for dx, dy in sorted(offsets, key=lambda o: o[1]):
            cx, cy = x + dx, y + dy
            self.add('<g fill="%s" stroke="%s" stroke-width="1"><circle cx="%s" cy="%s" r="2.6"/>'
                     '<path d="M%s,%s l1.3,-6 q3.2,-2.4 6.4,0 l1.3,6 z"/></g>'
                     % (OWNERS[owner], LIGHT, fmt(cx), fmt(cy - 10), fmt(cx - 4.5), fmt(cy)))

    def label(self, x, y, number, owner=1):
        """The HUD's soldier label: a dark pill with the count in it."""
        self.add('<rect x="%s" y="%s" width="26" height="13" rx="6.5" fill="#10161c" fill-opacity="0.9" '
                 'stroke="%s" stroke-width="1.2"/>' % (fmt(x - 13), fmt(y - 6.5), OWNER_LIGHT[owner]))
        self.add(digits(x, y, str(number)))

    def harvester(self, x, y):
        self.add('<path d="M%s,%s l4,-14 h8 l4,14 z" fill="#2a343c" stroke="%s" stroke-width="1.8" '
                 'stroke-linejoin="round"/>' % (fmt(x - 8), fmt(y), LIGHT))
        self.add('<path d="M%s,%s v10 m-4,-4 l4,4 l4,-4" fill="none" stroke="%s" stroke-width="2.2" '
                 'stroke-linecap="round" stroke-linejoin="round"/>' % (fmt(x), fmt(y - 20), ORANGE))

    def barracks(self, x, y, owner=1):
        self.add('<path d="M%s,%s v-10 l10,-7 l10,7 v10 z" fill="%s" stroke="%s" stroke-width="1.6" '
                 'stroke-linejoin="round"/>' % (fmt(x - 10), fmt(y), OWNERS[owner], LIGHT))
        self.add('<rect x="%s" y="%s" width="5" height="7" fill="%s"/>' % (fmt(x - 2.5), fmt(y - 7), LIGHT))

    def cannon(self, x, y):
        self.add('<path d="M%s,%s l15,-10 l3,4 l-14,10 z" fill="%s" stroke="%s" stroke-width="1" '
                 'stroke-linejoin="round"/>' % (fmt(x - 8), fmt(y - 4), LIGHT, OUTLINE))
        self.add('<circle cx="%s" cy="%s" r="4" fill="#2a343c" stroke="%s" stroke-width="1.8"/>'
                 % (fmt(x - 4), fmt(y - 1), LIGHT))

    def shell(self, x, y):
        self.add('<path d="M%s,%s v-7 q0,-5 3,-5.5 q3,0.5 3,5.5 v7 z" fill="%s" stroke="%s" stroke-width="1"/>'
                 % (fmt(x - 3), fmt(y), LIGHT, OUTLINE))

    def carrier(self, x, y, owner=1):
        self.add('<g stroke="%s" stroke-width="1.2" stroke-linejoin="round">'
                 '<ellipse cx="%s" cy="%s" rx="15" ry="6" fill="%s"/>'
                 '<path d="M%s,%s h10 l-2,5 h-6 z" fill="%s"/>'
                 '<path d="M%s,%s l-5,-4 M%s,%s l5,-4" fill="none"/></g>'
                 % (OUTLINE, fmt(x), fmt(y - 9), LIGHT, fmt(x - 5), fmt(y - 4), OWNERS[owner],
                    fmt(x - 12), fmt(y - 11), fmt(x + 12), fmt(y - 11)))

    def coin(self, x, y, r=7.0):
        self.add('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="1.5"/>'
                 % (fmt(x), fmt(y), fmt(r), ORANGE, CREAM))
        self.add('<path d="M%s,%s v%s m-%s,%s h%s m-%s,%s h%s" stroke="#3a2600" stroke-width="1.8" '
                 'stroke-linecap="round"/>' % (fmt(x), fmt(y - r * 0.55), fmt(r * 1.1), fmt(r * 0.3),
                                               fmt(-r * 0.8), fmt(r * 0.6), fmt(r * 0.6), fmt(r * 0.9),
                                               fmt(r * 0.6)))

    def crown(self, x, y, scale=1.0):
        pairs = [(-21, 12), (-19, -10), (-10, 1), (0, -14), (10, 1), (19, -10), (21, 12)]
        self.add('<polygon points="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
                 % (points([(x + px * scale, y + py * scale) for px, py in pairs]), ORANGE, CREAM))

    def tick(self, x, y):
        self.add('<circle cx="%s" cy="%s" r="11" fill="#009e73" stroke="%s" stroke-width="2"/>'
                 % (fmt(x), fmt(y), LIGHT))
        self.add('<path d="M%s,%s l4,4 l7,-8" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round" '
                 'stroke-linejoin="round"/>' % (fmt(x - 5.5), fmt(y), LIGHT))

    def cross(self, x, y):
        self.add('<circle cx="%s" cy="%s" r="9" fill="#10161c" stroke="%s" stroke-width="2"/>'
                 % (fmt(x), fmt(y), OWNERS[1]))
        self.add('<path d="M%s,%s l8,8 m0,-8 l-8,8" stroke="%s" stroke-width="2.4" stroke-linecap="round"/>'
                 % (fmt(x - 4), fmt(y - 4), LIGHT))

    # --- what the player does ----------------------------------------------------------------

    def pointer(self, x, y, bars=0):
        """The mouse pointer, its tip at (x, y); bars: the layer count it shows beside it."""
        shape = [(0, 0), (0, 22), (6, 16.5), (10.5, 26), (14.5, 24.2), (10.2, 14.8), (18, 14.8)]
        self.add('<polygon points="%s" fill="#f4efe4" stroke="#1b1410" stroke-width="1.5" '
                 'stroke-linejoin="round"/>' % points([(x + px, y + py) for px, py in shape]))
        for bar in range(bars):
            self.add('<rect x="%s" y="%s" width="10" height="2.6" rx="0.5" fill="#5f9e4f" stroke="#1b1410" '
                     'stroke-width="1"/>' % (fmt(x + 18), fmt(y + 24.5 - bar * 3.6)))

    def arrow(self, start, end, bend=0.0, colour=ORANGE, dashed=False):
        """A thick arrow from start to end, bowed sideways by bend (a share of its length)."""
        (x0, y0), (x1, y1) = start, end
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length, (x1 - x0) / length
        mx, my = (x0 + x1) / 2 + nx * bend * length, (y0 + y1) / 2 + ny * bend * length
        # The head points along the curve's last direction.
        dx, dy = x1 - mx, y1 - my
        d = math.hypot(dx, dy)
        ux, uy = dx / d, dy / d
        bx, by = x1 - ux * 9, y1 - uy * 9
        head = [(x1, y1), (bx - uy * 7, by + ux * 7), (bx + uy * 7, by - ux * 7)]
        dash = ' stroke-dasharray="6 4"' if dashed else ''
        curve = 'M%s,%s Q%s,%s %s,%s' % (fmt(x0), fmt(y0), fmt(mx), fmt(my), fmt(bx), fmt(by))
        self.add('<path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>'
                 % (curve, OUTLINE))
        self.add('<path d="%s" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"%s/>'
                 % (curve, colour, dash))
        self.add('<polygon points="%s" fill="%s" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>'
                 % (points(head), colour, CREAM))

    def range_ring(self, x, y, inner, outer):
        """A cannon's reach: the band from inner to outer tiles away, on the board's plane."""
        step = RADIUS * 1.5
        ry = SQUASH * 1.15
        band = ('M%s,%s a%s,%s 0 1 0 %s,0 a%s,%s 0 1 0 %s,0 z ' % (
            fmt(x - outer * step), fmt(y), fmt(outer * step), fmt(outer * step * ry), fmt(2 * outer * step),
            fmt(outer * step), fmt(outer * step * ry), fmt(-2 * outer * step)) +
            'M%s,%s a%s,%s 0 1 1 %s,0 a%s,%s 0 1 1 %s,0 z' % (
            fmt(x - inner * step), fmt(y), fmt(inner * step), fmt(inner * step * ry), fmt(2 * inner * step),
            fmt(inner * step), fmt(inner * step * ry), fmt(-2 * inner * step)))
        self.add('<path d="%s" fill="%s" fill-opacity="0.22" fill-rule="evenodd"/>' % (band, SKY))
        for distance in (inner, outer):
            self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-width="2" '
                     'stroke-dasharray="6 4"/>' % (fmt(x), fmt(y), fmt(distance * step),
                                                   fmt(distance * step * ry), SKY))

    def end_turn_button(self, x, y):
        self.add('<rect x="%s" y="%s" width="64" height="28" rx="6" fill="#26323c" stroke="%s" stroke-width="2"/>'
                 % (fmt(x), fmt(y), SOFT))
        self.add('<path d="M%s,%s l9,6 l-9,6 z M%s,%s v12" fill="%s" stroke="%s" stroke-width="2.4" '
                 'stroke-linejoin="round" stroke-linecap="round"/>' % (fmt(x + 25), fmt(y + 8), fmt(x + 39),
                                                                        fmt(y + 8), LIGHT, LIGHT))

    def timer(self, x, y, r=22.0):
        self.add('<circle cx="%s" cy="%s" r="%s" fill="#10161c" stroke="%s" stroke-width="2"/>'
                 % (fmt(x), fmt(y), fmt(r), LIGHT))
        # Three quarters of the turn left.
        self.add('<path d="M%s,%s A%s,%s 0 1 1 %s,%s" fill="none" stroke="%s" stroke-width="4"/>'
                 % (fmt(x), fmt(y - r + 4), fmt(r - 4), fmt(r - 4), fmt(x - r + 4), fmt(y), ORANGE))
        self.add('<path d="M%s,%s h10 M%s,%s h10 M%s,%s q0,6 5,8 q-5,2 -5,8 M%s,%s q0,6 -5,8 q5,2 5,8" '
                 'fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round"/>'
                 % (fmt(x - 5), fmt(y - 9), fmt(x - 5), fmt(y + 9), fmt(x - 4), fmt(y - 9), fmt(x + 4),
                    fmt(y - 9), LIGHT))

    def burst(self, x, y):
        spikes = []
        for i in range(16):
            r = 11 if i % 2 == 0 else 5
            a = math.radians(i * 22.5)
            spikes.append((x + r * math.cos(a), y + r * SQUASH * 1.3 * math.sin(a)))
        self.add('<polygon points="%s" fill="%s" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>'
                 % (points(spikes), ORANGE, CREAM))

    def text(self):
        body = "\n  ".join(self.parts)
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %d %d">\n'
                '  <title>%s</title>\n'
                '  <clipPath id="frame"><rect x="1" y="1" width="%d" height="%d" rx="8"/></clipPath>\n'
                '  <g clip-path="url(#frame)">\n  %s\n  </g>\n'
                '  <rect x="1" y="1" width="%d" height="%d" rx="8" fill="none" stroke="#e8eef2" '
                'stroke-opacity="0.9" stroke-width="2"/>\n</svg>\n'
                % (fmt(self.width * self.shown), fmt(self.height * self.shown), self.width, self.height, self.title,
                   self.width - 2, self.height - 2, body, self.width - 2, self.height - 2))


# Digits as rounded strokes in a 5 x 9 box, so a picture needs no font.
DIGIT_STROKES = {
    "0": "M2.5,0 a2.5,4.5 0 1 0 0.01,0 z", "1": "M1,1.6 l2,-1.6 v9",
    "2": "M0.2,2 q0.5,-2 2.5,-2 q2.3,0.2 2.3,2.3 q0,1.5 -5,6.7 h5", "3": "M0.3,1 q2.2,-2.2 4.4,0 q0.8,2.6 -2.4,3.4 "
    "q3.4,0.6 2.5,3.6 q-2,2.2 -4.8,0.4", "4": "M3.8,9 v-9 l-3.8,6 h5",
    "5": "M4.7,0 h-4 l-0.4,4 q2.2,-1.2 3.8,0 q1.3,1.6 0,3.8 q-2,1.8 -4.1,0.2",
    "6": "M4.4,0.3 q-4.2,0.4 -4.4,6 a2.4,2.4 0 1 0 4.8,0 a2.4,2.4 0 1 0 -4.8,0",
    "7": "M0,0 h5 l-3,9", "8": "M2.5,4.2 a2.1,2.1 0 1 1 0.01,0 z M2.5,4.2 a2.45,2.4 0 1 0 0.01,0 z",
    "9": "M0.6,8.7 q4.2,-0.4 4.4,-6 a2.4,2.4 0 1 0 -4.8,0 a2.4,2.4 0 1 0 4.8,0", "+": "M0,4.5 h5 M2.5,2 v5",
}


def digits(x, y, value):
    """A number centred on (x, y), in the HUD's light colour."""
    width = len(value) * 7 - 2
    left = x - width / 2
    paths = []
    for i, character in enumerate(value):
        paths.append('<path transform="translate(%s,%s)" d="%s"/>'
                     % (fmt(left + i * 7), fmt(y - 4.5), DIGIT_STROKES[character]))
    return ('<g fill="none" stroke="%s" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">%s</g>'
            % (LIGHT, "".join(paths)))


def island(picture, cells):
    for cell in cells:
        picture.tile(*cell)


# --- the pictures, one a step ------------------------------------------------------------------

def welcome():
    p = Picture("The board: land tiles on the sea, each owner's rim in its colour")
    p.sea()
    island(p, [(0, 1, 2, 1), (1, 1, 3, 1), (0, 2, 2, 1), (1, 2, 1), (2, 1, 2), (2, 2, 3), (3, 1, 1),
               (3, 2, 2), (4, 1, 2, 2), (4, 2, 3, 2), (5, 1, 2, 2), (5, 2, 1, 2), (2, 3, 1), (3, 3, 2)])
    p.draw_tiles()
    x, y = p.top_of(1, 1, 3)
    p.soldiers(x, y + 2, 1)
    x, y = p.top_of(4, 2, 3)
    p.soldiers(x, y + 2, 2)
    return p


def higher_grounds():
    p = Picture("Tiles of one, three and five layers; the pointer shows the layers of the tile under it")
    p.sea()
    island(p, [(0, 2, 1, 1), (2, 2, 3, 1), (4, 2, 5, 1), (1, 2, 2), (3, 2, 4)])
    p.draw_tiles()
    x, y = p.top_of(4, 2, 5)
    p.pointer(x - 2, y - 2, bars=5)
    return p


def walk_in_the_park():
    p = Picture("A harvested tile loses a layer; a tile without layers sinks")
    p.sea()
    island(p, [(0, 2, 3, 1), (1, 2, 2, 1), (2, 2, 1, 1), (1, 1, 3), (0, 1, 2)])
    p.sunk(4, 2)
    p.draw_tiles()
    x0, y0 = p.top_of(2, 2, 1)
    x1, y1 = centre_of(4, 2)
    p.arrow((x0 + 6, y0 - 10), (x1 - 4, y1 - 6), bend=-0.4, colour=SKY)
    return p


def the_ultimate_goal():
    p = Picture("The last enemy tile sinks: every tile left is yours")
    p.sea()
    island(p, [(1, 1, 3, 1), (2, 1, 2, 1), (1, 2, 2, 1), (2, 2, 3, 1), (3, 2, 2, 1), (3, 1, 1, 1)])
    p.sunk(5, 2)
    p.draw_tiles()
    x, y = p.top_of(2, 1, 2)
    p.crown(x + 4, y - 22, 0.9)
    x, y = centre_of(5, 2)
    p.soldiers(x + 2, y + 6, 2, 2)
    return p


def high_paced_turn_based():
    p = Picture("The turn's time runs down on the timer; the end-turn button ends it at once")
    p.sea()
    island(p, [(0, 2, 2, 1), (1, 2, 2, 1), (0, 3, 1, 1)])
    p.draw_tiles()
    p.timer(168, 48, 26)
    p.end_turn_button(136, 96)
    p.pointer(170, 112)
    return p


def time_for_action():
    p = Picture("Your soldiers and the enemy's, with the number each tile holds")
    p.sea()
    island(p, [(1, 2, 2, 1), (2, 2, 2, 1), (3, 2, 2), (4, 2, 2, 2), (5, 2, 2, 2)])
    p.draw_tiles()
    for column, owner, number in ((1, 1, 6), (4, 2, 3)):
        x, y = p.top_of(column, 2, 2)
        p.soldiers(x, y + 2, owner, 3 if number > 4 else 2)
        p.label(x, y - 22, number, owner)
    return p


def first_steps():
    p = Picture("Soldiers move from your tile to the free tile beside it")
    p.sea()
    island(p, [(1, 2, 2, 1), (2, 2, 2), (3, 2, 2), (2, 1, 1), (1, 3, 1)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 2)
    x1, y1 = p.top_of(2, 2, 2)
    p.soldiers(x0, y0 + 2, 1, 3)
    p.arrow((x0 + 8, y0 - 14), (x1 + 2, y1 - 6), bend=-0.35)
    p.soldiers(x1 + 4, y1 + 2, 1, 1)
    p.pointer(x1 + 10, y1 + 2)
    return p


def conquering_the_world():
    p = Picture("More soldiers attack an enemy tile and take it")
    p.sea()
    island(p, [(1, 2, 2, 1), (2, 2, 2, 2), (3, 2, 2, 2), (2, 1, 1)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 2)
    x1, y1 = p.top_of(2, 2, 2)
    p.soldiers(x0, y0 + 2, 1, 3)
    p.label(x0, y0 - 24, 8, 1)
    p.soldiers(x1 + 2, y1 + 2, 2, 2)
    p.label(x1 + 2, y1 - 24, 3, 2)
    p.arrow((x0 + 10, y0 - 8), (x1 - 6, y1 - 2), bend=-0.3)
    p.burst(x1 + 2, y1 - 8)
    return p


def a_leap_of_faith():
    p = Picture("A carrier flies soldiers over the sea to an island")
    p.sea()
    island(p, [(0, 2, 2, 1), (1, 2, 3, 1), (0, 3, 2, 1), (5, 2, 2, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 3)
    x1, y1 = p.top_of(5, 2, 2)
    p.soldiers(x1, y1 + 2, 2, 2)
    p.arrow((x0 + 6, y0 - 6), (x1 - 4, y1 - 10), bend=-0.35, colour=SKY, dashed=True)
    p.carrier((x0 + x1) / 2 + 2, y0 - 36)
    return p


def money_versus_land():
    p = Picture("Credits come every turn; the less land stands, the more they are")
    p.sea()
    island(p, [(0, 2, 2, 1), (1, 2, 1, 1), (1, 1, 2, 1)])
    p.sunk(2, 2)
    p.sunk(2, 3)
    p.draw_tiles()
    x, y = centre_of(2, 2)
    for i in range(5):
        p.coin(186, 112 - i * 9, 11)
    for i in range(3):
        p.coin(210, 112 - i * 9, 11)
    p.arrow((x + 8, y - 6), (172, 70), bend=-0.3, colour=SKY)
    return p


def harvesting_the_land():
    p = Picture("A harvester takes a layer from its tile and the tiles around it, for credits")
    p.sea()
    island(p, [(1, 2, 3, 1), (2, 2, 2, 1), (3, 2, 1, 1), (2, 1, 2, 1), (2, 3, 2), (3, 3, 2)])
    p.draw_tiles()
    x, y = p.top_of(2, 2, 2)
    p.harvester(x, y + 4)
    x3, y3 = p.top_of(3, 2, 1)
    p.coin(x3 + 4, y3 - 22, 7)
    p.coin(x - 20, y - 34, 7)
    return p


def undermine_the_enemy():
    p = Picture("Your harvester sinks the enemy's tile beside it, with its soldiers")
    p.sea()
    island(p, [(1, 2, 2, 1), (2, 2, 2, 1), (3, 2, 1, 2), (2, 1, 2), (4, 2, 2, 2)])
    p.draw_tiles()
    x, y = p.top_of(2, 2, 2)
    p.harvester(x, y + 4)
    x1, y1 = p.top_of(3, 2, 1)
    p.soldiers(x1, y1 + 2, 2, 3)
    p.arrow((x + 10, y - 22), (x1 + 2, y1 - 18), bend=-0.45, colour=SKY)
    return p


def tactical_sacrifice():
    p = Picture("The power harvest sinks the harvester's tile at once; the tiles around lose a layer")
    p.sea()
    island(p, [(1, 2, 2, 1), (1, 3, 2, 1), (2, 2, 1, 2), (3, 2, 2, 2), (3, 3, 1, 2)])
    # Under the tiles in front of it, which still stand.
    p.sinking(2, 3)
    p.draw_tiles()
    for column, row in ((2, 2), (3, 3)):
        x, y = p.top_of(column, row, 1)
        p.soldiers(x, y + 2, 2, 2)
    x, y = centre_of(2, 3)
    p.add('<g transform="rotate(-18 %s %s)">' % (fmt(x), fmt(y)))
    p.harvester(x, y + 2)
    p.add('</g>')
    p.burst(x + 14, y - 20)
    return p


def more_is_more():
    p = Picture("Barracks stand away from harvesters; beside one they would sink")
    p.sea()
    island(p, [(0, 2, 3, 1), (1, 2, 3, 1), (2, 2, 2, 1), (3, 2, 2, 1), (4, 2, 3, 1), (5, 2, 3, 1)])
    p.draw_tiles()
    x, y = p.top_of(1, 2, 3)
    p.barracks(x, y + 4)
    p.tick(x + 14, y - 22)
    x, y = p.top_of(3, 2, 2)
    p.harvester(x, y + 4)
    x, y = p.top_of(4, 2, 3)
    p.barracks(x, y + 4)
    p.cross(x + 14, y - 22)
    return p


def reinforcements():
    p = Picture("Soldiers bought at your barracks march on the enemy's tile")
    p.sea()
    island(p, [(1, 2, 3, 1), (2, 2, 2, 1), (3, 2, 2, 2), (4, 2, 2, 2)])
    p.draw_tiles()
    x, y = p.top_of(1, 2, 3)
    p.barracks(x - 4, y + 2)
    p.soldiers(x + 10, y + 6, 1, 2)
    p.label(x, y - 26, "+8", 1)
    x1, y1 = p.top_of(3, 2, 2)
    p.soldiers(x1, y1 + 2, 2, 2)
    p.arrow((x + 14, y - 6), (x1 - 6, y1 - 6), bend=-0.3)
    return p


def fire_cannon():
    p = Picture("A shell flies from your cannon onto enemy soldiers")
    p.sea()
    island(p, [(0, 2, 2, 1), (1, 2, 2, 1), (4, 2, 2, 2), (5, 2, 1, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 2)
    p.cannon(x0, y0 + 2)
    x1, y1 = p.top_of(4, 2, 2)
    p.soldiers(x1, y1 + 2, 2, 3)
    p.arrow((x0 + 10, y0 - 12), (x1, y1 - 12), bend=-0.45, colour=SKY, dashed=True)
    p.burst(x1, y1 - 8)
    return p


def build_cannon():
    p = Picture("A cannon reaches tiles from 2 to 5 away, over the sea too")
    p.sea()
    island(p, [(0, 2, 2, 1), (1, 2, 2, 1), (0, 3, 1, 1), (5, 1, 2, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 2)
    p.range_ring(x0, y0, 2, 5)
    p.cannon(x0, y0 + 2)
    x1, y1 = p.top_of(5, 1, 2)
    p.soldiers(x1, y1 + 2, 2, 2)
    return p


def build_ammo():
    p = Picture("Shells bought for your cannon, each fired once")
    p.sea()
    island(p, [(1, 2, 2, 1), (2, 2, 2, 1), (1, 3, 1)])
    p.draw_tiles()
    x, y = p.top_of(1, 2, 2)
    p.cannon(x, y + 2)
    for i in range(3):
        p.shell(150 + i * 14, 52)
    p.label(164, 66, "+1", 1)
    p.arrow((150, 76), (x + 12, y - 12), bend=-0.25, colour=ORANGE)
    return p


def build_carrier():
    p = Picture("Carriers bought on your tile fly soldiers over the sea")
    p.sea()
    island(p, [(0, 2, 2, 1), (1, 2, 2, 1), (0, 3, 2, 1), (4, 1, 2, 2), (5, 1, 2, 2), (4, 2, 1, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 2)
    p.carrier(x0, y0 - 6)
    p.carrier(x0 - 26, y0 - 22)
    x1, y1 = p.top_of(4, 1, 2)
    p.soldiers(x1, y1 + 2, 2, 2)
    p.arrow((x0 + 16, y0 - 22), (x1 - 6, y1 - 12), bend=-0.3, colour=SKY, dashed=True)
    return p


def completed():
    p = Picture("Every lesson done: the crown is yours")
    p.sea()
    island(p, [(2, 2, 3, 1), (3, 2, 2, 1), (4, 2, 3, 1), (3, 3, 2, 1), (3, 1, 3, 1)])
    p.draw_tiles()
    p.crown(140, 30, 1.2)
    p.tick(178, 22)
    return p


PICTURES = [
    ("WelcomeToVellmoor", welcome), ("HigherGrounds", higher_grounds), ("WalkInThePark", walk_in_the_park),
    ("TheUltimateGoal", the_ultimate_goal), ("HighPacedTurnBased", high_paced_turn_based),
    ("TimeForAction", time_for_action), ("FirstSteps", first_steps), ("ConqueringTheWorld", conquering_the_world),
    ("ALeapOfFaith", a_leap_of_faith), ("MoneyVersusLand", money_versus_land),
    ("HarvestingTheLand", harvesting_the_land), ("UndermineTheEnemy", undermine_the_enemy),
    ("TacticalSacrifice", tactical_sacrifice), ("MoreIsMore", more_is_more), ("Reinforcements", reinforcements),
    ("FireCannon", fire_cannon), ("BuildCannon", build_cannon), ("BuildAmmo", build_ammo),
    ("BuildCarrier", build_carrier), ("Completed1", completed),
]


def write_pictures(arguments, script, prefix, pictures):
    """Writes each picture as <prefix><key>.svg in the folder the arguments name, or with --check
    compares instead; returns the exit status."""
    check = "--check" in arguments
    folders = [a for a in arguments if not a.startswith("--")]
    if len(folders) != 1:
        sys.stderr.write("usage: %s [--check] <movie folder>\n" % script)
        return 2
    differing = []
    for key, draw in pictures:
        path = os.path.join(folders[0], prefix + key + ".svg")
        text = draw().text()
        if check:
            try:
                with open(path, encoding="utf-8") as existing:
                    same = existing.read() == text
            except OSError:
                same = False
            if not same:
                differing.append(path)
        else:
            with open(path, "w", encoding="utf-8", newline="\n") as out:
                out.write(text)
    for path in differing:
        sys.stderr.write("%s: differs from what the script draws\n" % path)
    return 1 if differing else 0


def main(arguments):
    return write_pictures(arguments, "info_pictures.py", "info", PICTURES)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
