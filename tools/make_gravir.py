#!/usr/bin/env python3
"""Generates samples/engraving_body.h, the engraving job: a plaque with a notched edge and, beside
it, a scroll ornament of two mirrored vines with volutes, rosettes, leaves and sprigs.

The written body is the source of truth; this script only records how its geometry was laid out.
Run: python3 tools/make_gravir.py > samples/engraving_body.h   (--svg FILE for a quick preview)
"""
import math
import sys

Y_AXIS2 = 796.87          # twice the plaque's axis of symmetry (131.11 + 665.76)
X_MAX = 1767.75

HEAD = """N10 G71 LX=1900 LY=800 LZ=10 HC=5 Z=PRK
N11 PAN=1 UT=1 L=GCUA
N12 X0.0 Y-0.0 TP=1 PRF=0 F8 S17000 G40 L=PON
N13 G0 X653.22 Y136.89 Z-20.0
N14 G1 Z-2.0
N15 G4 X644.49 Y131.11 R9.6
N16 G1 X172.90
N17 Y665.76
N18 X644.49
N19 G4 X653.22 Y659.99 R9.6
N20 G4 X692.13 Y543.43 R640.9
N21 G4 X655.35 Y530.51 R84.3
N22 G5 X655.35 Y266.37 R-646.5
N23 G4 X692.13 Y253.44 R84.3
N24 G4 X653.22 Y136.89 R640.9
N25 G0 Z-20.0
"""
TAIL_CONTOUR = [("G0", 1741.80, 296.72), ("G5", 1747.79, 322.49, 20.1), ("G4", 1737.22, 294.33, 20.0)]


HEADER = """#pragma once
// The engraving job: a plaque with a notched edge and, beside it, a scroll ornament of two
// mirrored vines rolled into volutes, with rosettes, leaves and sprigs. Line feeds only; the
// first block gets its padding from the assembler. Laid out with tools/make_gravir.py.

#include <string_view>

namespace samples {

inline constexpr std::string_view kEngravingBody = R"("""
FOOTER = """)";

}  // namespace samples
"""


def q2(v):
    return round(v + 1e-9, 2)


class Contour:
    """A stroke: start point, then moves ('G1', x, y) or ('G4'/'G5', x, y, r)."""

    def __init__(self, x, y):
        self.start = (q2(x), q2(y))
        self.moves = []
        self.x, self.y = self.start

    def line(self, x, y):
        self.moves.append(["G1", q2(x), q2(y)])
        self.x, self.y = q2(x), q2(y)

    def arc(self, x, y, r, cw):
        self.moves.append(["G4" if cw else "G5", q2(x), q2(y), r])
        self.x, self.y = q2(x), q2(y)

    def mirrored(self):
        m = Contour(self.start[0], Y_AXIS2 - self.start[1])
        for mv in self.moves:
            if mv[0] == "G1":
                m.line(mv[1], Y_AXIS2 - mv[2])
            else:
                m.arc(mv[1], Y_AXIS2 - mv[2], mv[3], mv[0] == "G5")
        return m


class Turtle:
    def __init__(self, x, y, heading_deg):
        self.x, self.y, self.h = x, y, math.radians(heading_deg)

    def arc(self, turn_deg, r):
        """Arc of radius r turning turn_deg (positive: to the left); returns the end point."""
        t = math.radians(turn_deg)
        s = 1 if t > 0 else -1
        cx = self.x - s * r * math.sin(self.h)
        cy = self.y + s * r * math.cos(self.h)
        a0 = math.atan2(self.y - cy, self.x - cx)
        self.x, self.y = cx + r * math.cos(a0 + t), cy + r * math.sin(a0 + t)
        self.h += t
        return self.x, self.y


def chain(turtle, steps):
    """steps: (turn_deg, radius); returns [(x, y, r, cw)] of tangent arcs."""
    out = []
    for turn, r in steps:
        x, y = turtle.arc(turn, r)
        out.append((x, y, r, turn < 0))
    return out


def rr(r):
    return round(r + 1e-9, 1)


# ---------------------------------------------------------------- vines (contours 16 and 17)
def vine_half(p):
    """From the centre of the upper vine out to the eye of its right volute: tangent arcs."""
    steps = [(p["dip"] / 2, p["dip_r"])]                     # half of the dip over the rosette
    steps += [(p["rise"] / 3, p["rise_r"])] * 3             # climbing to the crest
    over = p["dip"] / 2 + p["rise"] + 90                    # heading straight down afterwards
    steps += [(-over / 6, p["crest_r"])] * 6
    n = 59 - len(steps)
    r0, r1 = p["curl_r0"], p["curl_r1"]
    for i in range(n):
        steps.append((-p["curl"] / n, r0 * (r1 / r0) ** (i / (n - 1))))
    return steps


def vine(p):
    """The upper vine, symmetric about x = cx: a C-scroll whose two ends roll into volutes."""
    pts = chain(Turtle(p["cx"], p["cy"], 0.0), vine_half(p))
    mirror = [(2 * p["cx"] - x, y) for (x, y, _, _) in pts]
    # The left half is walked from its eye inwards; mirrored and reversed, each arc keeps its sense.
    c = Contour(*mirror[-1])
    for i in range(len(pts) - 1, 0, -1):
        c.arc(*mirror[i - 1], rr(pts[i][2]), pts[i][3])
    c.arc(pts[0][0], pts[0][1], rr(pts[0][2]), pts[0][3])   # the whole centre arc at once
    for x, y, r, cw in pts[1:]:
        c.arc(x, y, rr(r), cw)
    return c


def lower_vine(upper, p):
    """The mirror image of the upper vine, its centre arc cut in two halves on the vertical axis."""
    low = upper.mirrored()
    centre = low.moves[58]
    low.moves.insert(58, [centre[0], q2(p["cx"]), q2(Y_AXIS2 - p["cy"]), centre[3]])
    return low


# ---------------------------------------------------------------- small parts
def leaf(c, tip_x, tip_y, sweep_deg, cw):
    """Lens-shaped leaf from the current point to the tip and back."""
    L = math.hypot(tip_x - c.x, tip_y - c.y)
    r = rr(L / (2 * math.sin(math.radians(sweep_deg) / 2)))
    bx, by = c.x, c.y
    c.arc(tip_x, tip_y, r, cw)
    c.arc(bx, by, r, cw)


def polar(x, y, ang, d):
    return x + d * math.cos(math.radians(ang)), y + d * math.sin(math.radians(ang))


def rosette(cx, cy, radius, n, phase):
    pts = [polar(cx, cy, phase - 360.0 * k / n, radius) for k in range(n + 1)]
    chord = 2 * radius * math.sin(math.pi / n)
    c = Contour(*pts[0])
    r = rr(chord * 0.56)
    for k in range(1, n + 1):
        c.arc(*pts[k], r, True)   # walked clockwise, each petal bulging outwards
    return c


def leaf_at(x, y, ang, length, sweep, cw):
    c = Contour(x, y)
    leaf(c, *polar(x, y, ang, length), sweep, cw)
    return c


def sprig_bent(x, y, a1, l1, a2, l2, leaf_ang, leaf_len, cw):
    c = Contour(x, y)
    mx, my = polar(x, y, a1, l1)
    c.line(mx, my)
    sx, sy = polar(mx, my, a2, l2)
    c.line(sx, sy)
    leaf(c, *polar(sx, sy, leaf_ang, leaf_len), 64, cw)
    return c


def leaf_with_stem(x, y, stem_ang, stem_len, leaf_ang, leaf_len, cw):
    c = Contour(x, y)
    sx, sy = polar(x, y, stem_ang, stem_len)
    c.line(sx, sy)
    tip = polar(sx, sy, leaf_ang, leaf_len)
    leaf(c, *tip, 66, cw)
    c.line(*tip)            # the midrib
    return c


def leaf_with_midrib(x, y, ang, length, cw):
    c = Contour(x, y)
    tip = polar(x, y, ang, length)
    leaf(c, *tip, 70, cw)
    c.line(*tip)
    return c


def branch(x, y, ang, seg, nodes, leaf_len, spread, curl):
    """A stem in straight steps with a pair of leaves at each node and a curl at its end."""
    c = Contour(x, y)
    px, py = x, y
    for k in range(nodes):
        px, py = polar(px, py, ang, seg[k])
        c.line(px, py)
        ln = leaf_len[k]
        leaf(c, *polar(px, py, ang + spread, ln), 62, False)
        leaf(c, *polar(px, py, ang - spread, ln), 62, True)
    t = Turtle(px, py, ang)
    c.arc(*t.arc(curl[0], curl[1]), curl[1], curl[0] < 0)
    return c


def build(p):
    y0 = q2(Y_AXIS2 / 2)
    cs = []
    # 2, 3: sprigs growing out of the plaque's notch
    c2 = sprig_bent(675.47, 296.72, *p["sprig"])
    cs += [c2, c2.mirrored()]
    # 4: the first leaf of the palmette under the lower vine's dip
    cs.append(leaf_with_stem(p["cx"], Y_AXIS2 - p["palm_y"], -90, *p["palm_low"][0]))
    # 5: a tendril at the upper right, answering the curl at the lower right
    c5 = Contour(1741.80, Y_AXIS2 - 296.72)
    c5.arc(1747.79, Y_AXIS2 - 322.49, 20.1, True)
    cs.append(c5)
    # 6: the middle leaf of the palmette over the upper vine's dip
    cs.append(leaf_at(p["cx"], p["palm_y"], 90, p["palm_len"][0], 64, p["palm_cw"][0]))
    # 7: rosette on the axis between the left volutes; 8, 9: its two leaves
    xr, rr7 = p["r7"]
    cs.append(rosette(xr, Y_AXIS2 / 2, rr7, 9, 90))
    cs.append(leaf_at(2 * xr - 817.54, y0, 180, p["l8"], 66, p["l8_cw"][0]))
    cs.append(leaf_at(817.54, y0, 0, p["l8"], 66, p["l8_cw"][1]))
    # 10: second leaf of the lower palmette; 11, 12: side leaves of the upper one
    cs.append(leaf_with_stem(p["cx"], Y_AXIS2 - p["palm_y"], -90, *p["palm_low"][1]))
    cs.append(leaf_at(p["cx"], p["palm_y"], 90 + p["palm_spread"], p["palm_len"][1], 64, p["palm_cw"][1]))
    cs.append(leaf_at(p["cx"], p["palm_y"], 90 - p["palm_spread"], p["palm_len"][1], 64, p["palm_cw"][2]))
    # 13: rosette in the upper left bay of the scroll
    cs.append(rosette(p["bay_x"], p["bay_y"], p["bay_r"], 9, 90))
    # 14: a leaf in the lower right bay
    cs.append(leaf_at(*p["c14"]))
    # 15: the central rosette
    cs.append(rosette(p["cx"], Y_AXIS2 / 2, p["r15"], 12, 90))
    # 16, 17: the two vines
    up = vine(p)
    cs += [up, lower_vine(up, p)]
    # 18: third leaf of the lower palmette
    cs.append(leaf_with_stem(p["cx"], Y_AXIS2 - p["palm_y"], -90, *p["palm_low"][2]))
    # 19: a three-leaved sprig in the lower left bay
    x, y, ang, seg, ln = p["c19"]
    c19 = Contour(x, y)
    bx, by = polar(x, y, ang, seg)
    c19.line(bx, by)
    leaf(c19, *polar(bx, by, ang + 50, ln), 64, False)
    leaf(c19, *polar(bx, by, ang - 50, ln), 64, True)
    bx, by = polar(bx, by, ang, seg)
    c19.line(bx, by)
    leaf(c19, *polar(bx, by, ang, ln * 1.15), 64, True)
    cs.append(c19)
    # 20: the branch at the right end, its curl reaching the edge of the work
    probe = branch(0.0, 0.0, *p["c20"])
    cs.append(branch(X_MAX - probe.x, y0, *p["c20"]))
    # 21, 22: a pair of stalked leaves on the axis left of the centre
    c21 = leaf_with_stem(p["x21"], y0 + 6, 90, *p["c21"])
    cs += [c21, c21.mirrored()]
    # 23: a leaf with its midrib in the lower right bay
    cs.append(leaf_with_midrib(*p["c23"]))
    # 24, 25: a pair of leaves on the axis right of the centre
    cs.append(leaf_at(p["x24"], Y_AXIS2 - 370.96, 90, p["l24"], 66, p["l24_cw"][0]))
    cs.append(leaf_at(p["x24"], 370.96, -90, p["l24"], 66, p["l24_cw"][1]))
    # 26: rosette in the upper right bay
    cs.append(rosette(2 * p["cx"] - p["bay_x"], p["bay_y"], p["bay_r"], 9, 90))
    return cs


P = dict(
    cx=1220.0, cy=480.0, dip=40, dip_r=140.0, rise=40, rise_r=160.0, crest_r=150.0,
    curl=620, curl_r0=75.0, curl_r1=8.7,
    sprig=(30, 24, 62, 20, 100, 40, True),
    palm_y=492.0, palm_len=(62, 50), palm_spread=38, palm_cw=(True, False, True),
    palm_low=((12, -90, 50, True), (12, -128, 42, False), (12, -52, 42, True)),
    r7=(790.0, 18.0), l8=44.0, l8_cw=(True, False),
    bay_x=1035.0, bay_y=545.0, bay_r=26.5,
    c14=(1390.0, 232.0, 60, 52, 64, False),
    r15=46.0,
    c19=(990.0, 215.0, 50, 28, 34),
    c20=(0, [38, 30, 25], 3, [30, 26, 22], 45, (-70, 20.0)),
    x21=1050.0, c21=(26, 90, 40, True),
    c23=(1390.0, 232.0, 120, 52, True),
    x24=1390.0, l24=44.0, l24_cw=(True, True),
)


def render(cs):
    """Block text of contours 2 to 26, from N26 on."""
    lines = []
    n = 26
    for c in cs:
        if n == 73:            # starts level with the end of the contour before
            lines.append("N%d G0 X%.2f" % (n, c.start[0]))
        elif n == 430:         # starts straight above the end of the contour before
            lines.append("N%d G0 Y%.2f" % (n, c.start[1]))
        else:
            lines.append("N%d G0 X%.2f Y%.2f" % (n, c.start[0], c.start[1]))
        lines.append("N%d G1 Z-2.0" % (n + 1))
        n += 2
        last = None
        for mv in c.moves:
            if mv[0] == "G1":
                word = "" if last == "G1" else "G1 "
                lines.append("N%d %sX%.2f Y%.2f" % (n, word, mv[1], mv[2]))
            else:
                r = mv[3] if mv[0] == "G4" else -mv[3]
                lines.append("N%d %s X%.2f Y%.2f R%.1f" % (n, mv[0], mv[1], mv[2], r))
            n += 1
            last = mv[0]
        lines.append("N%d G0 Z-20.0" % n)
        n += 1
    return n, lines


def main():
    cs = build(P)
    n, lines = render(cs)
    tail = ["N447 G0 X1741.80 Y296.72", "N448 G1 Z-2.0", "N449 G5 X1747.79 Y322.49 R-20.1",
            "N450 G4 X1737.22 Y294.33 R20.0", "N451 G0 Z-20.0", "N452 G0 X0.00 Y-0.00",
            "N453 L=POFF", "N454 G0 X2577 Y=PRK", "%"]
    body = HEAD + "\n".join(lines) + "\n" + "\n".join(tail) + "\n"
    padded = len(body) + 36
    counts = [len(c.moves) for c in cs]
    sys.stderr.write("next block %d, padded body %d (want 12496), moves %s\n" % (n, padded, counts))
    check(body)
    if "--svg" in sys.argv:
        out = sys.argv[sys.argv.index("--svg") + 1]
        open(out, "w").write(preview(body))
    sys.stdout.write(HEADER + body + FOOTER)


def arc_info(x0, y0, x1, y1, r, cw):
    """Centre, sweep in degrees and extreme points of the shorter arc."""
    dx,dy=x1-x0,y1-y0; c=math.hypot(dx,dy); h=math.sqrt(max(r*r-c*c/4,0))
    mx,my=(x0+x1)/2,(y0+y1)/2; ux,uy=dx/c,dy/c
    # cw short arc: centre to the right of chord
    s=-1 if cw else 1
    cx,cy=mx+s*(-uy)*h,my+s*ux*h
    a0=math.atan2(y0-cy,x0-cx); a1=math.atan2(y1-cy,x1-cx)
    sw=(a1-a0) if not cw else (a0-a1)
    sw%=2*math.pi
    pts=[(x0,y0),(x1,y1)]
    for k in range(4):
        ang=k*math.pi/2
        d=((ang-a0) if not cw else (a0-ang))%(2*math.pi)
        if d<=sw: pts.append((cx+r*math.cos(ang),cy+r*math.sin(ang)))
    return (cx,cy),math.degrees(sw),pts


def check(body):
    """Counts the motion words and measures the cutting moves, arc bulges included."""
    import re
    words = re.findall(r" (G[0145]) ", body.replace("\n", " \n "))
    tally = {w: words.count(w) for w in ("G0", "G1", "G4", "G5")}
    x = y = 0.0
    z = 0.0
    xs, ys = [], []
    worst = 9
    for line in body.splitlines():
        m = dict(re.findall(r"\b([XYZR])(-?[0-9.]+)", line))
        if "Z" in m:
            z = float(m["Z"])
        nx, ny = float(m.get("X", x)), float(m.get("Y", y))
        if "PRK" in line:
            continue
        cutting = z < 0 and " G0 " not in line
        if cutting and ("X" in m or "Y" in m):
            assert (nx, ny) != (x, y), line
            if "R" in m:
                r = abs(float(m["R"]))
                chord = math.hypot(nx - x, ny - y)
                worst = min(worst, r - chord / 2)
                assert r >= chord / 2, line
                _, sweep, pts = arc_info(x, y, nx, ny, r, " G4 " in line)
                assert sweep < 170, line
            else:
                pts = [(x, y), (nx, ny)]
            xs += [q[0] for q in pts]
            ys += [q[1] for q in pts]
        x, y = nx, ny
    sys.stderr.write("%s x %.3f..%.3f y %.3f..%.3f min(R-c/2) %.3f\n" % (tally, min(xs), max(xs), min(ys), max(ys), worst))


def preview(body):
    import re
    segs = []
    x = y = 0.0
    for line in body.splitlines():
        m = dict(re.findall(r"\b([XYR])(-?[0-9.]+)", line))
        g = re.search(r"\bG([0145])\b", line)
        nx, ny = float(m.get("X", x)), float(m.get("Y", y))
        if "X" not in m and "Y" not in m or "PRK" in line:
            continue
        kind = g.group(1) if g else "1"
        if kind == "0":
            segs.append('<path d="M%.2f %.2f L%.2f %.2f" stroke="#bbb" stroke-dasharray="4"/>' % (x, -y, nx, -ny))
        elif kind == "1":
            segs.append('<path d="M%.2f %.2f L%.2f %.2f" stroke="black"/>' % (x, -y, nx, -ny))
        else:
            r = abs(float(m["R"]))
            sweep = 1 if kind == "4" else 0
            segs.append('<path d="M%.2f %.2f A%.1f %.1f 0 0 %d %.2f %.2f" stroke="black"/>' % (x, -y, r, r, sweep, nx, -ny))
        x, y = nx, ny
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="150 -690 1650 580" width="1650" height="580">'
            '<g fill="none" stroke-width="2">' + "".join(segs) + "</g></svg>")


if __name__ == "__main__":
    main()
