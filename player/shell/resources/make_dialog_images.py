#!/usr/bin/env python3
"""Writes the small pictures of the options sheet and the About box:
the tab icons (157-161), the hover strip of the help-file button (155), the
About box's two emblems (3002, 3003) and the hand cursor of the hyperlink
labels (156). Run it from this folder; the files are kept in the tree."""
import struct

def bmp24(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, 'wb').write(head + info + data)

def bmp8(path, w, h, pixel):
    # Palette-indexed, so LR_LOADMAP3DCOLORS can give its greys the system's
    # button colours.
    colours, rows = [], []
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            c = pixel(x, y)
            if c not in colours:
                colours.append(c)
            line.append(colours.index(c))
        rows.append(bytes(line) + bytes((-len(line)) % 4))
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in colours)
    data = b''.join(rows)
    offset = 54 + len(palette)
    head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(data), 2835, 2835, len(colours), 0)
    open(path, 'wb').write(head + info + palette + data)

def icon32(path, size, pixel):
    # One 32-bit image with its AND mask (all zero: alpha decides).
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    andmask = bytes(mask_row * size)
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = info + xor + andmask
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22)
    open(path, 'wb').write(head + image)

def cursor(path, rows, hot):
    size = 32
    xor, andm = bytearray(), bytearray()
    grid = [r.ljust(size) for r in rows] + [' ' * size] * (size - len(rows))
    for y in range(size - 1, -1, -1):
        xb = ab = 0
        xbits, abits = bytearray(), bytearray()
        for x in range(size):
            c = grid[y][x]
            xbit = 1 if c == '.' else 0          # white inside
            abit = 0 if c in '#.' else 1         # transparent elsewhere
            xb = (xb << 1) | xbit
            ab = (ab << 1) | abit
            if x % 8 == 7:
                xbits.append(xb); abits.append(ab); xb = ab = 0
        xor += xbits; andm += abits
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + xor + andm
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', size, size, 2, 0, hot[0], hot[1], len(image), 22)
    open(path, 'wb').write(head + image)

TAB_COLOURS = {157: (52, 120, 200), 158: (60, 160, 80), 159: (200, 120, 40), 160: (150, 70, 170), 161: (90, 90, 90)}

def tab_icon(colour, glyph):
    def pixel(x, y):
        if x in (0, 15) or y in (0, 15):
            return (*[c // 2 for c in colour], 255)
        if glyph(x, y):
            return (255, 255, 255, 255)
        return (*colour, 255)
    return pixel

GLYPHS = {
    157: lambda x, y: 4 <= x <= 11 and 4 <= y <= 11 and (x in (4, 11) or y in (4, 5, 11)),   # a window
    158: lambda x, y: (x == y or x + y == 15) and 3 <= x <= 12,                               # arrows to the corners
    159: lambda x, y: (x - 8) ** 2 + (y - 8) ** 2 <= 9,                                        # a click
    160: lambda x, y: 4 <= x <= 11 and y in (5, 8, 11),                                         # a menu
    161: lambda x, y: (x - 8) ** 2 + (y - 8) ** 2 in range(12, 26),                              # a ring
}

for ident, colour in TAB_COLOURS.items():
    icon32(f'tab{ident}.ico', 16, tab_icon(colour, GLYPHS[ident]))

FACE = (192, 192, 192)

def strip(x, y):
    frame, fx = divmod(x, 16)
    dots = y in (10, 11) and fx in (3, 4, 7, 8, 11, 12)
    if frame == 1:  # pressed: shifted by one pixel
        dots = y in (11, 12) and fx in (4, 5, 8, 9, 12, 13)
    if dots:
        return (0, 0, 128) if frame == 2 else (0, 0, 0)
    return FACE

bmp8('hover155.bmp', 48, 16, strip)

MAGENTA = (255, 0, 255)

def emblem_monitor(x, y):
    if 4 <= x <= 27 and 4 <= y <= 21:
        return (0, 0, 0) if x in (4, 27) or y in (4, 21) else (0, 128, 128)
    if 13 <= x <= 18 and 22 <= y <= 25:
        return (128, 128, 128)
    if 8 <= x <= 23 and 26 <= y <= 27:
        return (64, 64, 64)
    return MAGENTA

def emblem_info(x, y):
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    if d > 14.5 ** 2:
        return MAGENTA
    if d > 13 ** 2:
        return (0, 0, 128)
    if 14 <= x <= 17 and (8 <= y <= 10 or 13 <= y <= 24):
        return (255, 255, 255)
    return (40, 90, 200)

bmp24('about3002.bmp', 32, 32, emblem_monitor)
bmp24('about3003.bmp', 32, 32, emblem_info)

HAND = [
    '     ##',
    '    #..#',
    '    #..#',
    '    #..#',
    '    #..###',
    '    #..#..###',
    '    #..#..#..##',
    ' ## #..#..#..#.#',
    '#..##........#.#',
    '#...#..........#',
    ' #..#..........#',
    '  #............#',
    '  #...........#',
    '   #..........#',
    '   #.........#',
    '    #........#',
    '    #........#',
    '    ##########',
]
cursor('hand156.cur', HAND, (5, 0))
