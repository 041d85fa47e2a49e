"""The one pixel check: the sample lines' colours in an emulator's screenshot (an 8-bit binary
PPM), with attribute bit 7 read as a bright background."""

from pc import COLOUR_NAMES, SAMPLE_COLUMN, SAMPLE_LINES, nearest_colour
from shared import BLANK


def read_ppm(path):
    """(width, height, RGB bytes) of an 8-bit P6 picture."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def lines_in_report(emu):
    """Where the sample lines are on a harness's screen: (row, column, attribute, length) of each
    found, found by its blank after "Text"; None for a line not on the screen."""
    found = []
    for attr, length in SAMPLE_LINES:
        rows = [r for r, cells in sorted(emu["screen"].items())
                if cells[SAMPLE_COLUMN] == (attr << 8 | BLANK)]
        found.append((rows[0], 0, attr, length) if rows else None)
    return found


def lines_on_cleared_screen():
    """Where the sample lines are after a run from a cleared screen: line n on row n-1."""
    return [(n, 0, attr, length) for n, (attr, length) in enumerate(SAMPLE_LINES)]


def name(colour):
    return "nothing" if colour is None else COLOUR_NAMES[colour]


def check(path, cols, rows, lines):
    """Failures, as readable lines, where the picture of a cols x rows text screen does not show
    each line's text and background in its attribute's colours, and line 1's rest of the row in
    its background. Of the colours over a line's cells, the most frequent is its background and
    the next its foreground."""
    width, height, pixels = read_ppm(path)
    cell_w, cell_h = width / cols, height / rows

    colour_of = {}  # RGB bytes -> palette colour: a screen has few distinct values

    def counts(row, col, count):
        seen = [0] * 16
        for y in range(int(row * cell_h), int((row + 1) * cell_h)):
            for x in range(int(col * cell_w), int((col + count) * cell_w)):
                i = (y * width + x) * 3
                rgb = pixels[i:i + 3]
                if rgb not in colour_of:
                    colour_of[rgb] = nearest_colour(rgb)
                seen[colour_of[rgb]] += 1
        return seen

    fails = []
    for n, line in enumerate(lines, 1):
        if line is None:
            fails.append("line %d: not on the screen" % n)
            continue
        row, col, attr, length = line
        span = min(length, cols - col)  # its first row, where it wraps
        seen = counts(row, col, span)
        ranked = sorted(range(16), key=lambda c: -seen[c])
        background = ranked[0]
        foreground = ranked[1] if seen[ranked[1]] else None
        want_bg, want_fg = attr >> 4, attr & 0x0F
        if (background, foreground) != (want_bg, want_fg):
            fails.append("line %d (row %d, attribute %02Xh): %s on %s, not %s on %s" % (
                n, row, attr, name(foreground), name(background), name(want_fg), name(want_bg)))
        if n == 1 and col + length < cols:
            rest = counts(row, col + length, cols - col - length)
            off = sum(rest) - rest[want_bg]
            if off:
                fails.append("line 1: %d pixels right of the text are not %s" % (
                    off, name(want_bg)))
    return fails
