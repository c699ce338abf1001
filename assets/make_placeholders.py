#!/usr/bin/env python3
"""Writes the placeholder assets: the tile sheet of the scripted server's field, the five sprite
sheets, the sound effects, two music tracks, and copies of the DejaVu fonts.

    make_placeholders.py [folder]     (default: the folder of this script)

Standard library only; PNG and WAV are written here. The output is the same bytes on every run.
Every cell n of every sprite sheet holds at its centre an opaque 4 x 4 block of colour
(n mod 256, n div 256, K), K telling the sheet apart, so that a captured frame shows which cell
of which sheet was drawn.
"""

import colorsys
import math
import os
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
FONTS = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Oblique.ttf"]
RATE = 44100


def write(path, data):
    """Writes through a temporary file, so that a reader never sees half a file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


# Pictures.


class Picture:
    """An RGBA picture, transparent until drawn on."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rgba = bytearray(width * height * 4)

    def fill(self, x0, y0, x1, y1, colour):
        """Fills [x0, x1) x [y0, y1), clipped to the picture, with an opaque or straight colour."""
        x0, y0 = max(x0, 0), max(y0, 0)
        x1, y1 = min(x1, self.width), min(y1, self.height)
        if x0 >= x1:
            return
        run = bytes(colour) * (x1 - x0)
        for y in range(y0, y1):
            at = (y * self.width + x0) * 4
            self.rgba[at:at + len(run)] = run

    def png(self, level=6):
        stride = self.width * 4
        rows = b"".join(b"\0" + bytes(self.rgba[y * stride:(y + 1) * stride]) for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, level))
                + chunk(b"IEND", b""))


def colour_of(n, saturation=0.6, value=0.85):
    """A colour picked by number: hues spread by the golden angle."""
    r, g, b = colorsys.hsv_to_rgb((n * 0.618033988749895) % 1.0, saturation, value)
    return (int(r * 255), int(g * 255), int(b * 255), 255)


def darker(colour, by=0.5):
    return (int(colour[0] * by), int(colour[1] * by), int(colour[2] * by), colour[3])


def centre_block(picture, cell, columns, n, sheet_key):
    x = (n % columns) * cell + cell // 2 - 2
    y = (n // columns) * cell + cell // 2 - 2
    picture.fill(x, y, x + 4, y + 4, (n % 256, n // 256, sheet_key, 255))


# Facings in cell order: up, down, left, right; the unit step of each in picture rows (y down).
FACING_STEP = [(0, -1), (0, 1), (-1, 0), (1, 0)]


def figure(picture, left, top, scale, look, facing, frame):
    """One figure cell: a body in the look's colour, a mark towards the facing, feet apart in
    frame 1, the whole figure pushed towards the facing in frame 2. Drawn on a 32-unit design
    grid scaled by `scale`; the feet end at the design's bottom row 30."""
    body = colour_of(look)
    head = colour_of(look, 0.35, 1.0)
    mark = darker(body, 0.3)
    dx, dy = FACING_STEP[facing]
    push = 3 if frame == 2 else 0

    def box(x0, y0, x1, y1, colour):
        ox, oy = dx * push, dy * push
        picture.fill(left + int((x0 + ox) * scale), top + int((y0 + oy) * scale),
                     left + int((x1 + ox) * scale), top + int((y1 + oy) * scale), colour)

    box(12, 4, 20, 11, head)
    box(10, 11, 22, 25, body)
    if frame == 1:
        box(8, 25, 12, 30, mark)
        box(20, 25, 24, 30, mark)
    else:
        box(11, 25, 15, 30, mark)
        box(17, 25, 21, 30, mark)
    mark_at = {0: (14, 1, 18, 5), 1: (14, 21, 18, 25), 2: (5, 14, 9, 18), 3: (23, 14, 27, 18)}[facing]
    box(*mark_at, mark)


def figure_sheet(columns, rows, cell, sheet_key, scale):
    picture = Picture(columns * cell, rows * cell)
    size = int(32 * scale)
    for n in range(columns * rows):
        look, within = divmod(n, 12)
        x0 = (n % columns) * cell + (cell - size) // 2
        y0 = (n // columns) * cell + cell - size  # large figures stand at the cell's bottom
        figure(picture, x0, y0, scale, look, within // 3, within % 3)
        centre_block(picture, cell, columns, n, sheet_key)
    return picture


# Digits three pixels wide and five high, for the item numbers.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001010010", "111101111101111", "111101111001111"]


def item_sheet(columns, rows, cell, sheet_key):
    picture = Picture(columns * cell, rows * cell)
    for n in range(columns * rows):
        x0, y0 = (n % columns) * cell, (n // columns) * cell
        picture.fill(x0 + 4, y0 + 4, x0 + 28, y0 + 28, colour_of(n + 7, 0.5, 0.8))
        for k, digit in enumerate(str(n)):
            pattern = DIGITS[int(digit)]
            for i, bit in enumerate(pattern):
                if bit == "1":
                    px, py = x0 + 6 + 4 * k + i % 3, y0 + 21 + i // 3
                    picture.fill(px, py, px + 1, py + 1, (16, 16, 16, 255))
        centre_block(picture, cell, columns, n, sheet_key)
    return picture


def spell_sheet(columns, rows, cell, sheet_key):
    """One animation per row: a semi-transparent ring growing with the frame."""
    picture = Picture(columns * cell, rows * cell)
    thickness = cell / 16
    for n in range(columns * rows):
        animation, frame = divmod(n, columns)
        r, g, b, _ = colour_of(animation + 3, 0.7, 1.0)
        colour = (r, g, b, 160)
        outer = 2 * thickness + frame * (cell / 2 - 3 * thickness) / (columns - 1)
        inner = outer - thickness
        cx, cy = (n % columns) * cell + cell / 2, (n // columns) * cell + cell / 2
        for row in range(int(cy - outer), int(cy + outer) + 1):
            dy = row + 0.5 - cy
            if abs(dy) >= outer:
                continue
            half_out = math.sqrt(outer * outer - dy * dy)
            half_in = math.sqrt(inner * inner - dy * dy) if abs(dy) < inner else 0.0
            a0, a1 = int(round(cx - half_out)), int(round(cx - half_in))
            b0, b1 = int(round(cx + half_in)), int(round(cx + half_out))
            picture.fill(a0, row, a1, row + 1, colour)
            picture.fill(b0, row, b1, row + 1, colour)
        centre_block(picture, cell, columns, n, sheet_key)
    return picture


# The field's sheet, one row of 32-px cells: two grass shades, a stone wall, a path, a shut door,
# an open door, a sign post, and water in its two animation phases.
FIELD = [(58, 112, 52, 255), (66, 124, 58, 255), (104, 100, 96, 255), (150, 126, 88, 255),
         (118, 78, 42, 255), (46, 34, 24, 255), (196, 164, 96, 255), (48, 88, 160, 255),
         (70, 112, 184, 255)]


def field_sheet():
    picture = Picture(32 * len(FIELD), 32)
    for x in range(picture.width):
        for y in range(32):
            r, g, b, a = FIELD[x // 32]
            if x % 32 == 0 or y % 32 == 0:  # a darker seam shows the cell edges
                r, g, b = r * 3 // 4, g * 3 // 4, b * 3 // 4
            picture.fill(x, y, x + 1, y + 1, (r, g, b, a))
    return picture


# Sounds.


def wav(samples):
    """16-bit PCM mono at 44100 Hz from samples in [-1, 1]."""
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
            + b"data" + struct.pack("<I", len(data)) + data)


class Noise:
    """A fixed linear congruential sequence, the same on every run and Python."""

    def __init__(self, seed):
        self.state = seed

    def __call__(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def faded(samples, seconds=0.005):
    """Fades in and out linearly over `seconds` at both ends."""
    n = int(RATE * seconds)
    out = list(samples)
    for i in range(min(n, len(out))):
        gain = i / n
        out[i] *= gain
        out[-1 - i] *= gain
    return out


def sweep(seconds, f0, f1, level, decay=0.0):
    """A sine whose frequency moves from f0 to f1, with an optional exponential decay."""
    out, phase = [], 0.0
    count = int(RATE * seconds)
    for i in range(count):
        t = i / count
        phase += 2 * math.pi * (f0 + (f1 - f0) * t) / RATE
        out.append(level * math.sin(phase) * math.exp(-decay * t))
    return out


def hit():
    noise = Noise(7)
    count = int(RATE * 0.18)
    return [0.7 * noise() * math.exp(-5 * i / count) for i in range(count)]


def miss():
    noise = Noise(11)
    tone = sweep(0.3, 1400, 250, 0.35)
    count = len(tone)
    smooth, out = 0.0, []
    for i in range(count):
        smooth += (noise() - smooth) * (0.5 - 0.4 * i / count)  # darker as it falls
        out.append(tone[i] + 0.4 * smooth * math.sin(math.pi * i / count))
    return out


def cast():
    return sweep(0.45, 300, 1300, 0.45)


def level_up():
    out = []
    for f in (523.25, 659.25, 783.99):  # C, E, G
        note = sweep(0.16, f, f, 0.45, decay=2.0)
        out += faded(note, 0.004)
    return out


def pick_up():
    gap = [0.0] * int(RATE * 0.04)
    return faded(sweep(0.06, 880, 880, 0.45), 0.004) + gap + faded(sweep(0.07, 1320, 1320, 0.45), 0.004)


def door():
    noise = Noise(23)
    count = int(RATE * 0.32)
    thud = sweep(0.32, 90, 55, 0.8, decay=7.0)
    return [thud[i] + 0.08 * noise() * math.exp(-20 * i / count) for i in range(count)]


SOUNDS = {"hit": hit, "miss": miss, "cast": cast, "level-up": level_up, "pick-up": pick_up, "door": door}


def music(seconds, beat, melody, drone_cycles, drone_level):
    """A loop of `seconds`: notes (frequency or None for a rest, one per beat) that each start and
    end at silence, over a drone with a whole number of cycles in the loop, so the end joins the
    start without a click."""
    count = int(RATE * seconds)
    out = [drone_level * math.sin(2 * math.pi * drone_cycles * i / count) for i in range(count)]
    per_note = int(RATE * beat)
    for k in range(count // per_note):
        f = melody[k % len(melody)]
        if f is None:
            continue
        start = k * per_note
        for i in range(per_note):
            t = i / per_note
            envelope = min(1.0, t * 20) * (1 - t) ** 2
            out[start + i] += 0.35 * envelope * math.sin(2 * math.pi * f * i / RATE)
    return out


def meadow():
    c, d, e, g, a = 523.25, 587.33, 659.25, 783.99, 880.0
    melody = [c, e, g, e, a, g, e, d, c, d, e, g, None, e, d, None]
    return music(6.0, 0.375, melody, drone_cycles=6.0 * 130.81 // 1, drone_level=0.12)


def cave():
    a, c, d, e, f = 220.0, 261.63, 293.66, 329.63, 349.23
    melody = [a, None, c, e, None, d, c, None, a, f, e, None, None, c, a, None]
    return music(7.0, 0.4375, melody, drone_cycles=7.0 * 55 // 1, drone_level=0.2)


MUSIC = {"meadow": meadow, "cave": cave}


def main(folder):
    out = lambda *parts: os.path.join(folder, *parts)
    write(out("tiles", "field.png"), field_sheet().png(9))
    write(out("zub", "sprites.png"), figure_sheet(36, 208, 32, 64, 1.0).png())
    write(out("zub", "items.png"), item_sheet(7, 87, 32, 96).png())
    write(out("zub", "monsters-large.png"), figure_sheet(12, 22, 64, 128, 1.5).png())
    write(out("zub", "spells.png"), spell_sheet(12, 65, 32, 160).png())
    write(out("zub", "spells-large.png"), spell_sheet(12, 18, 96, 192).png())
    for name, make in SOUNDS.items():
        write(out("sounds", name + ".wav"), wav(faded(make())))
    for name, make in MUSIC.items():
        write(out("music", name + ".wav"), wav(make()))
    for name in FONTS:
        source = os.path.join(FONT_FOLDER, name)
        if not os.path.isfile(source):
            sys.exit("make_placeholders: %s is missing; scripts/setup installs fonts-dejavu-core and "
                     "fonts-dejavu-extra" % source)
        with open(source, "rb") as f:
            write(out("fonts", name), f.read())


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else HERE)
