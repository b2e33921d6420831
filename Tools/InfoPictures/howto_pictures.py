#!/usr/bin/env python3
"""Draws the how-to-play screen's diagrams as SVG, one per topic, in the tutorial pictures' look.

Each diagram shows the rule its topic explains on a small piece of board, without words: layer
bands, owners' rims, arrows for what happens and a light chevron between a "before" and an "after".
They are wider than the tutorial's pictures and written to be shown at one and a half times their
size, so the menu draws them at one texel per pixel at 1280x720.

    python3 Tools/InfoPictures/howto_pictures.py content/movies/menu/pictures

writes howto<Topic>.svg for each topic there; --check compares instead and fails on any difference.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from info_pictures import (LIGHT, ORANGE, OUTLINE, SKY, Picture, centre_of, fmt,  # noqa: E402
                           island, points, write_pictures)

WIDE, TALL, SHOWN = 320, 160, 1.5


def picture(title, drop=0):
    """The sea, then a group for the rest, lowered by drop units so the drawing sits in the middle."""
    p = Picture(title, WIDE, TALL, SHOWN)
    p.sea()
    p.add('<g transform="translate(0,%s)">' % fmt(drop))
    return p


def then(p, x, y):
    """The step from a before to an after: a light chevron on a dark disc."""
    p.add('<circle cx="%s" cy="%s" r="13" fill="%s" fill-opacity="0.85" stroke="%s" stroke-width="1.5"/>'
          % (fmt(x), fmt(y), OUTLINE, LIGHT))
    p.add('<path d="M%s,%s l7,7 l-7,7" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" '
          'stroke-linejoin="round"/>' % (fmt(x - 3), fmt(y - 7), LIGHT))


def layer_lost(p, x, y):
    """A layer taken from a tile: a short down arrow in the highlight colour."""
    p.add('<path d="M%s,%s v8 m-4,-4 l4,4 l4,-4" fill="none" stroke="%s" stroke-width="3.2" '
          'stroke-linecap="round" stroke-linejoin="round"/>' % (fmt(x), fmt(y - 6), OUTLINE))
    p.add('<path d="M%s,%s v8 m-4,-4 l4,4 l4,-4" fill="none" stroke="%s" stroke-width="1.8" '
          'stroke-linecap="round" stroke-linejoin="round"/>' % (fmt(x), fmt(y - 6), SKY))


def coin_stack(p, x, y, count, r=9.0):
    for i in range(count):
        p.coin(x, y - i * 7, r)


def selected(p, column, row, layers, colour):
    """The highlight round a chosen tile: a bright outline that leaves the owner's rim visible."""
    x, y = p.top_of(column, row, layers)
    p.add('<polygon points="%s" fill="none" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>'
          % (points([(x + 27 * cx, y + 27 * 0.6 * cy) for cx, cy in HEX_UNIT]), colour))


HEX_UNIT = [(1.0, 0.0), (0.5, 0.866), (-0.5, 0.866), (-1.0, 0.0), (-0.5, -0.866), (0.5, -0.866)]


def overview():
    p = picture("Two factions on sinking islands: harvesters earn credits and the land goes down", 10)
    island(p, [(0, 1, 3, 1), (1, 1, 4, 1), (0, 2, 2, 1), (1, 2, 3, 1), (2, 2, 1, 1), (2, 1, 2), (3, 2, 2),
               (4, 1, 2, 2), (5, 1, 4, 2), (5, 2, 3, 2), (6, 1, 3, 2), (6, 2, 2, 2), (4, 3, 1)])
    p.sinking(3, 3)
    p.draw_tiles()
    x, y = p.top_of(1, 1, 4)
    p.barracks(x, y + 3)
    x, y = p.top_of(1, 2, 3)
    p.harvester(x, y + 4)
    p.coin(x + 18, y - 22, 7)
    x, y = p.top_of(0, 2, 2)
    p.soldiers(x, y + 2, 1)
    x, y = p.top_of(5, 1, 4)
    p.cannon(x, y + 2)
    x, y = p.top_of(6, 2, 2)
    p.soldiers(x, y + 2, 2)
    x, y = p.top_of(5, 2, 3)
    p.harvester(x, y + 4)
    return p


def controls():
    p = picture("Select your tile with soldiers, then the tile to move them to; the screen's edge moves the view", 8)
    island(p, [(1, 2, 2, 1), (2, 2, 2), (3, 2, 2), (2, 1, 1), (1, 3, 1), (3, 3, 2), (4, 2, 1)])
    p.draw_tiles()
    selected(p, 1, 2, 2, ORANGE)
    selected(p, 3, 2, 2, SKY)
    x0, y0 = p.top_of(1, 2, 2)
    x1, y1 = p.top_of(3, 2, 2)
    p.soldiers(x0, y0 + 2, 1, 3)
    p.arrow((x0 + 10, y0 - 14), (x1 - 4, y1 - 8), bend=-0.3)
    p.pointer(x1 + 4, y1 - 2)
    # Scrolling: the pointer at the right edge, chevrons showing the view going that way.
    for i in range(3):
        p.add('<path d="M%s,68 l9,12 l-9,12" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" '
              'stroke-linejoin="round" stroke-opacity="%s"/>' % (fmt(262 + i * 12), LIGHT, fmt(0.45 + i * 0.25)))
    p.pointer(300, 72)
    return p


def victory_conditions():
    p = picture("An enemy with no soldiers and no buildings is out, tiles or not; the last one standing wins", 18)
    island(p, [(0, 1, 3, 1), (1, 1, 3, 1), (0, 2, 2, 1), (1, 2, 2, 1), (2, 2, 2), (5, 1, 3, 2), (6, 1, 2, 2),
               (5, 2, 2, 2), (6, 2, 3, 2)])
    p.draw_tiles()
    x, y = p.top_of(1, 1, 3)
    p.soldiers(x, y + 2, 1)
    x, y = p.top_of(0, 2, 2)
    p.barracks(x, y + 3)
    p.crown(60, 26, 0.75)
    # The enemy's tiles still stand, but nothing of theirs is on them.
    x, y = p.top_of(5, 2, 2)
    p.cross(x + 18, y - 22)
    return p


def building_capturing():
    p = picture("Take a tile and its building is yours", 18)
    island(p, [(0, 2, 2, 1), (1, 2, 2, 2), (2, 1, 1), (5, 2, 2, 1), (6, 2, 2, 1), (4, 2, 1), (6, 1, 1)])
    p.draw_tiles()
    x0, y0 = p.top_of(0, 2, 2)
    x1, y1 = p.top_of(1, 2, 2)
    p.barracks(x1 + 2, y1 + 2, 2)
    p.soldiers(x0, y0 + 2, 1, 3)
    p.arrow((x0 + 4, y0 - 16), (x1 + 4, y1 - 22), bend=-0.45)
    then(p, 147, 84)
    x, y = p.top_of(6, 2, 2)
    p.barracks(x + 2, y + 2, 1)
    x, y = p.top_of(5, 2, 2)
    p.soldiers(x, y + 2, 1, 2)
    return p


def support():
    p = picture("Each turn brings credits; the fewer tiles stand, the more", 10)
    island(p, [(0, 1, 2, 1), (1, 1, 3), (2, 1, 2, 2), (0, 2, 3, 1), (1, 2, 2), (2, 2, 3, 2), (0, 3, 2),
               (1, 3, 2), (5, 2, 2, 1), (6, 2, 2, 2)])
    p.sunk(6, 1)
    p.sunk(5, 3)
    p.draw_tiles()
    coin_stack(p, 126, 122, 2)
    then(p, 160, 60)
    coin_stack(p, 292, 122, 7)
    return p


def chain_reaction():
    p = picture("A sinking tile takes every neighbour with one layer down with it, and so on along the line", 14)
    island(p, [(3, 2, 1, 2), (4, 2, 1), (5, 2, 3, 1), (6, 2, 2, 1), (3, 1, 2), (0, 2, 2, 1)])
    p.sinking(1, 2)
    p.sinking(2, 2)
    p.draw_tiles()
    x, y = p.top_of(3, 2, 1)
    p.soldiers(x, y + 2, 2, 2)
    # The collapse runs along the one-layer tiles and stops at the first taller one.
    for start, end in (((1, 2), (2, 2)), ((2, 2), (3, 2)), ((3, 2), (4, 2))):
        xa, ya = centre_of(*start)
        xb, yb = centre_of(*end)
        p.arrow((xa + 6, ya - 20), (xb - 4, yb - 18), bend=-0.35, colour=SKY)
    x, y = p.top_of(5, 2, 3)
    p.tick(x, y - 26)
    return p


def bonus():
    p = picture("Eliminate a player and their credits, carriers and tiles are yours", 14)
    island(p, [(0, 2, 2, 1), (1, 2, 3, 1), (0, 1, 2, 1), (4, 1, 2, 2), (5, 1, 2, 2), (4, 2, 1, 2), (5, 2, 2, 2)])
    p.draw_tiles()
    x, y = p.top_of(1, 2, 3)
    p.soldiers(x, y + 2, 1)
    x, y = p.top_of(5, 1, 2)
    p.coin(x - 10, y - 18, 8)
    p.coin(x + 6, y - 24, 8)
    p.carrier(x - 30, y - 8, 2)
    p.arrow((200, 58), (86, 52), bend=-0.25)
    p.crown(56, 30, 0.6)
    return p


def harvester():
    p = picture("A harvester takes a layer from its tile and from each tile around it, for credits", 10)
    neighbours = [(3, 1, 2, 1), (2, 2, 3, 1), (4, 2, 3), (2, 3, 2, 1), (4, 3, 2), (3, 3, 1, 1)]
    island(p, neighbours + [(3, 2, 3, 1), (1, 2, 2, 1)])
    p.draw_tiles()
    x, y = p.top_of(3, 2, 3)
    p.harvester(x, y + 4)
    for column, row, layers, *_ in neighbours:
        xn, yn = p.top_of(column, row, layers)
        layer_lost(p, xn + 8, yn - 2)
    coin_stack(p, 232, 128, 5, 10)
    p.arrow((x + 18, y - 26), (222, 84), bend=-0.3, colour=ORANGE)
    return p


def power_harvest():
    p = picture("A power harvest sinks the harvester's tile at once: one-layer neighbours sink too, "
                "the rest lose a layer", 6)
    island(p, [(1, 2, 1, 2), (2, 2, 2, 2), (3, 2, 1, 2), (2, 1, 3, 2), (0, 2, 2, 1), (0, 3, 2, 1), (4, 2, 3, 2)])
    p.sinking(2, 3)
    p.draw_tiles()
    x, y = centre_of(2, 3)
    p.add('<g transform="rotate(-16 %s %s)">' % (fmt(x), fmt(y)))
    p.harvester(x, y + 2)
    p.add('</g>')
    p.burst(x + 16, y - 18)
    x, y = p.top_of(2, 2, 2)
    p.soldiers(x - 4, y + 2, 2, 2)
    layer_lost(p, x + 12, y - 2)
    for column in (1, 3):
        xn, yn = p.top_of(column, 2, 1)
        p.soldiers(xn, yn + 2, 2, 2)
        p.cross(xn + (-16 if column == 1 else 16), yn - 16)
    return p


def cannon():
    p = picture("A cannon hits tiles from 2 to 5 away: soldiers fall and the tile loses a layer", 6)
    island(p, [(0, 2, 2, 1), (1, 2, 2, 1), (0, 3, 2, 1), (5, 1, 3, 2), (6, 1, 2, 2), (5, 2, 2, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 2)
    p.range_ring(x0, y0, 2, 5)
    p.cannon(x0, y0 + 2)
    x1, y1 = p.top_of(5, 1, 3)
    p.soldiers(x1, y1 + 2, 2, 3)
    p.arrow((x0 + 10, y0 - 14), (x1 - 2, y1 - 14), bend=-0.4, colour=ORANGE, dashed=True)
    p.burst(x1, y1 - 10)
    layer_lost(p, x1 + 20, y1 + 4)
    return p


def ammo():
    p = picture("Shells are bought on the cannon's tile; each is fired once", 0)
    island(p, [(0, 2, 2, 1), (1, 2, 3, 1), (0, 3, 2, 1), (1, 3, 1), (6, 2, 2, 2), (7, 2, 2, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 3)
    p.cannon(x0, y0 + 2)
    for i in range(3):
        p.shell(x0 - 26 + i * 10, y0 - 18)
    p.label(x0 - 16, y0 - 34, "+1", 1)
    x1, y1 = p.top_of(6, 2, 2)
    p.soldiers(x1, y1 + 2, 2, 2)
    p.arrow((x0 + 12, y0 - 14), (x1 - 4, y1 - 14), bend=-0.35, colour=ORANGE, dashed=True)
    p.shell(((x0 + x1) / 2) + 6, 32)
    return p


def barrack():
    p = picture("Barracks on high ground give soldiers each turn; beside a harvester they would soon sink", 16)
    island(p, [(0, 2, 4, 1), (1, 2, 4, 1), (0, 1, 3, 1), (4, 2, 1, 1), (5, 2, 2, 1), (5, 1, 2, 1), (6, 2, 2, 1)])
    p.draw_tiles()
    x, y = p.top_of(1, 2, 4)
    p.barracks(x, y + 3)
    p.tick(x + 16, y - 24)
    x, y = p.top_of(0, 2, 4)
    p.soldiers(x, y + 2, 1, 3)
    p.label(x, y - 26, "+3", 1)
    x, y = p.top_of(4, 2, 1)
    p.barracks(x, y + 3)
    p.cross(x - 2, y - 26)
    x, y = p.top_of(5, 2, 2)
    p.harvester(x, y + 4)
    return p


def unit():
    p = picture("More or as many soldiers as the enemy has there take the tile", 16)
    island(p, [(0, 2, 2, 1), (1, 2, 2, 2), (2, 2, 1), (5, 2, 2), (6, 2, 2, 1), (0, 1, 1), (6, 1, 1)])
    p.draw_tiles()
    x0, y0 = p.top_of(0, 2, 2)
    x1, y1 = p.top_of(1, 2, 2)
    p.soldiers(x0, y0 + 2, 1, 3)
    p.label(x0, y0 - 26, 4, 1)
    p.soldiers(x1 + 2, y1 + 2, 2, 3)
    p.label(x1 + 2, y1 - 26, 3, 2)
    p.arrow((x0 + 8, y0 - 8), (x1 - 6, y1 - 4), bend=-0.3)
    p.burst(x1 + 2, y1 - 8)
    then(p, 147, 84)
    x, y = p.top_of(6, 2, 2)
    p.soldiers(x, y + 2, 1, 1)
    p.label(x, y - 24, 1, 1)
    return p


def airship():
    p = picture("A carrier flies soldiers to a tile they cannot walk to, over the sea", 0)
    island(p, [(0, 2, 2, 1), (1, 2, 3, 1), (0, 3, 2, 1), (1, 3, 2, 1), (6, 1, 2, 2), (6, 2, 2), (7, 2, 3, 2)])
    p.draw_tiles()
    x0, y0 = p.top_of(1, 2, 3)
    x1, y1 = p.top_of(6, 2, 2)
    p.soldiers(x0 - 4, y0 + 2, 1, 2)
    x2, y2 = p.top_of(7, 2, 3)
    p.soldiers(x2, y2 + 2, 2, 2)
    p.arrow((x0 + 6, y0 - 14), (x1 - 2, y1 - 8), bend=-0.3, colour=SKY, dashed=True)
    p.carrier((x0 + x1) / 2, 40)
    selected(p, 6, 2, 2, SKY)
    return p


# The topics by the frame label of the screen's picture clip, in the screen's order.
DIAGRAMS = [
    ("Overview", overview), ("Controls", controls), ("VictoryConditions", victory_conditions),
    ("BuildingCapturing", building_capturing), ("Support", support), ("ChainReaction", chain_reaction),
    ("Bonus", bonus), ("Harvester", harvester), ("PowerHarvest", power_harvest), ("Cannon", cannon),
    ("Ammo", ammo), ("Barrack", barrack), ("Unit", unit), ("Airship", airship),
]


def drawn(draw):
    """The diagram with its lowered group closed."""
    def finished():
        p = draw()
        p.add('</g>')
        return p
    return finished


def main(arguments):
    return write_pictures(arguments, "howto_pictures.py", "howto", [(topic, drawn(draw)) for topic, draw in DIAGRAMS])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
