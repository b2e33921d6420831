"""The twelve tutorial maps, drawn by hand to fit what each lesson's script and checks name.

All are 11 x 11 boards, so a tile index is 11 * column + row. Player 1 (slot 0) is the learner,
player 2 the scripted opponent. Tile numbers in the comments are board tile indices, the ones
the lesson scripts use.
"""

from hexmap import Map, neighbours

SIZE = 11


def cell(index):
    return divmod(index, SIZE)


def blob(centre_index, radius):
    """Every cell within the given number of steps of the centre."""
    start = cell(centre_index)
    seen = {start: 0}
    queue = [start]
    for c in queue:
        if seen[c] == radius:
            continue
        for n in neighbours(SIZE, SIZE, *c):
            if n not in seen:
                seen[n] = seen[c] + 1
                queue.append(n)
    return [c * SIZE + r for c, r in seen]


class Builder:
    def __init__(self, name, comment):
        self.map = Map(name, 2, SIZE, SIZE, comment)

    def land(self, indices, layers):
        for i in indices:
            self.map.tiles[cell(i)].layers = layers
        return self

    def sea(self, indices):
        for i in indices:
            t = self.map.tiles[cell(i)]
            t.layers, t.owner, t.soldiers, t.structure, t.shells = 0, 0, 0, ".", 0
        return self

    def own(self, owner, soldiers, indices, layers=None, structure=".", shells=0):
        for i in indices:
            t = self.map.tiles[cell(i)]
            if layers is not None:
                t.layers = layers
            assert t.layers > 0, (self.map.name, i)
            t.owner, t.soldiers, t.structure, t.shells = owner, soldiers, structure, shells
        return self


def walk_in_the_park():
    # Lesson 0: point at the height of every own tile, then end the turn. The learner's four
    # tiles have four different heights.
    b = Builder("TutorialWalkInThePark",
                "Lesson 0: four own tiles of heights 1 to 4 to point at; no actions.")
    b.land(blob(60, 3), 2).land(blob(60, 1), 3)
    b.own(1, 3, [47], 4).own(1, 3, [48], 3).own(1, 3, [58], 2).own(1, 3, [59], 1)
    b.own(2, 3, [72, 73], 2)
    return b.map


def time_for_action():
    # Lesson 1: move walkers. The learner's 8 walkers stand two steps from a weak opponent
    # that attacks, expands and reinforces by the planner.
    b = Builder("TutorialTimeForAction",
                "Lesson 1: a strong force two steps from a weak opponent across neutral land.")
    b.land(blob(60, 3), 2)
    b.own(1, 8, [59], 3).own(1, 4, [48], 3)
    b.own(2, 2, [61], 2).own(2, 1, [72], 2)
    return b.map


def a_leap_of_faith():
    # Lesson 2: three enemy islands (isolated tiles) and the learner's three carriers. No enemy
    # walkers stand off the islands, so one carrier per island is always enough.
    b = Builder("TutorialALeapOfFaith",
                "Lesson 2: the learner's island and three isolated enemy tiles, 2 walkers each.")
    b.land(blob(25, 2), 2)
    b.own(1, 6, [25, 26], 3).own(1, 4, [36, 37], 3)
    b.land([79, 94, 75], 2)
    b.own(2, 2, [79, 94, 75])
    return b.map


def money_versus_land():
    # Lesson 3: earn 50 credits by harvesting. The opponent holds 37 and 39 and takes 36 and 40
    # with harvesters on its first two turns; the learner has high land to harvest.
    b = Builder("TutorialMoneyVersusLand",
                "Lesson 3: high land for the learner's harvesters; the opponent on 37 and 39\n"
                "moves to 36 and 40 and builds harvesters there.")
    b.land(blob(38, 2), 2)                       # the opponent's side, columns 1 to 5
    b.land(blob(82, 3), 3).land(blob(82, 1), 4)  # the learner's high land, columns 4 to 10
    b.own(2, 4, [37, 39], 3)
    b.own(1, 3, [71, 72, 82, 83], 4)
    return b.map


def undermine_the_enemy():
    # Lesson 4: harvest the low land under enemy walkers. The enemy's three 1-layer tiles stand
    # inside the learner's higher land.
    b = Builder("TutorialUndermineTheEnemy",
                "Lesson 4: three 1-layer enemy tiles with walkers inside the learner's land.")
    b.land(blob(60, 3), 2)
    b.own(2, 5, [60, 61, 71], 1)
    b.own(1, 2, [49, 50, 59, 70, 72, 62], 2)
    return b.map


def tactical_sacrifice():
    # Lesson 5: the opponent holds the line 30, 41, 52, 63, 74, 85, 96 (row 8), builds
    # harvesters at its ends and gathers its walkers on 63. The middle of the line is 1 layer,
    # so a power harvest next to it drops the gathered walkers into the sea.
    b = Builder("TutorialTacticalSacrifice",
                "Lesson 5: the opponent's line along row 8, low in the middle; the learner's\n"
                "land below it, one step from 52, 63 and 74.")
    line = [30, 41, 52, 63, 74, 85, 96]
    b.land([i + 1 for i in line] + [i + 2 for i in line], 2)    # rows 9 and 10
    b.land([i - 1 for i in line], 2)                             # row 7, neutral
    b.own(2, 4, [30, 96], 3).own(2, 4, [41, 85], 3).own(2, 0, [52, 63, 74], 1)
    b.own(1, 3, [42, 53, 64, 75], 2).own(1, 4, [43, 54, 65, 76], 3)
    return b.map


def more_is_more():
    # Lesson 6: four barracks on tiles that no harvester can reach. The opponent walks from 93
    # to 81 and 70, builds a harvester on 70 and a barrack on 104.
    b = Builder("TutorialMoreIsMore",
                "Lesson 6: six learner tiles far from harvesters; the opponent on 93 and 104\n"
                "takes 81 and 70 and builds a harvester on 70.")
    b.land(blob(37, 2), 2).land(blob(81, 2), 2).land(blob(93, 1), 3)
    b.own(1, 2, [25, 26, 27, 36, 37, 38], 3)
    b.own(2, 6, [93], 3).own(2, 2, [104], 3)
    return b.map


def reinforcements():
    # Lesson 7: capture every enemy tile. The opponent builds barracks on 93 and 94 and buys 5
    # walkers on each, so the learner must buy walkers too.
    b = Builder("TutorialReinforcements",
                "Lesson 7: the learner's barrack against the opponent's 93 and 94, which\n"
                "get barracks and 5 walkers each over four turns.")
    b.land(blob(60, 4), 2)
    b.own(1, 3, [37, 38, 48], 3).own(1, 4, [49], 3, "B")
    b.own(2, 3, [93, 94], 3)
    return b.map


def fire_cannon():
    # Lesson 8: fire the cannon until no enemy walker is left. The learner's cannon on 37 has
    # 84 and 72 in range; the opponent's cannon on 84 fires one shell at 48, then it builds a
    # barrack on 72 and buys 8 walkers there.
    b = Builder("TutorialFireCannon",
                "Lesson 8: the learner's cannon on 37 with 4 shells; enemy walkers on 84 and 72.")
    b.land(blob(60, 3), 2).land([26, 36, 37], 2)
    b.own(1, 2, [37], 3, "C", 4).own(1, 3, [48], 3).own(1, 2, [36, 26], 3)
    b.own(2, 4, [84], 3, "C", 1).own(2, 3, [72], 3)
    return b.map


def build_cannon():
    # Lesson 9: build a cannon within range of the enemy island 93 (isolated, with a cannon
    # and shells that fire at the learner's tiles in range).
    b = Builder("TutorialBuildCannon",
                "Lesson 9: an isolated enemy tile (93) with a cannon and 4 shells; the\n"
                "learner's land reaches into its range with high tiles.")
    b.land(blob(48, 3), 3).land(blob(59, 1), 4)
    b.sea([81, 82, 92, 94, 103, 104])
    b.land([93], 3)
    b.own(1, 3, [36, 37, 47, 48], 3)
    b.own(2, 3, [93], 3, "C", 4)
    return b.map


def build_ammo():
    # Lesson 10: buy shells against an opponent that arms itself. The opponent gathers its
    # walkers from 101-103 on 104, builds a cannon there and fires from the sixth turn on; the
    # learner starts with an empty cannon in range of 101-104.
    b = Builder("TutorialBuildAmmo",
                "Lesson 10: the opponent on 101-104 gathers on 104 and arms it; the learner's\n"
                "empty cannon on 70 has 101-104 in range.")
    b.land(blob(70, 3), 2).land([100, 101, 102, 103, 104, 105], 2)
    b.own(2, 3, [101, 102, 103], 3).own(2, 2, [104], 3)
    b.own(1, 2, [70], 3, "C").own(1, 4, [59, 60, 71], 3)
    return b.map


def build_carrier():
    # Lesson 11: a whole match across water. The opponent holds islands on both sides (26 and
    # 28 on the left, 100 and 106 on the right) and fills them with walkers; the learner's island
    # in the middle must buy carriers to reach them.
    b = Builder("TutorialBuildCarrier",
                "Lesson 11: the learner's middle island between two enemy islands: 26, 28,\n"
                "37, 38 on the left, 100 and 106 on the right.")
    left = [c * SIZE + r for c in (1, 2, 3) for r in range(3, 8)]
    middle = [c * SIZE + r for c in (5, 6) for r in range(3, 8)]
    right = [c * SIZE + r for c in (8, 9, 10) for r in range(1, 9)]
    b.land(left, 2).land(middle, 3).land(right, 2)
    b.own(2, 4, [26, 28], 3).own(2, 3, [100, 106], 3)
    b.own(1, 4, [59, 60, 70], 3).own(1, 4, [71], 3, "B")
    return b.map


def build():
    return [walk_in_the_park(), time_for_action(), a_leap_of_faith(), money_versus_land(),
            undermine_the_enemy(), tactical_sacrifice(), more_is_more(), reinforcements(),
            fire_cannon(), build_cannon(), build_ammo(), build_carrier()]
