"""Facts of the PC and of BRIGHTBG that the rig, the demo and the tests share: the text
palette, the sample lines, the program's messages, and the BIOS answers that name a machine.
What the C++ and assembly sources name (platform/pc.h and the rest) comes from them (shared.py)
under their C++ names, and is not repeated here."""

# The 16 colours of the PC text palette, by colour number, and their names: the one copy, from
# which the try-it page gets its own (tools/palette-js).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
COLOUR_NAMES = [
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey",
    "bright blue", "bright green", "bright cyan", "bright red", "bright magenta", "yellow",
    "bright white",
]


def nearest_colour(rgb):
    """The palette colour nearest to an RGB value (emulators quantise, e.g. 50FC50 for 55FF55)."""
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(rgb, PALETTE[i])))


# The six sample lines in the order the program writes them: attribute and visible length. The
# first three are dark, the last three bright once bit 7 is background intensity. Line 1 also
# blanks the rest of its row in its attribute.
SAMPLE_LINES = [(0x2F, 54), (0x1E, 47), (0x4A, 52), (0xA5, 49), (0x9E, 47), (0xCE, 46)]
SAMPLE_ATTRS = [attr for attr, _ in SAMPLE_LINES]
SAMPLE_COLUMN = 4  # the blank after "Text" in every sample line: a cell of pure background
BLINK_BIT = 0x80  # attribute bit 7: blinking, or background intensity after the switch

# What the program prints, byte for byte, as DOS writes it: the startup's refusals, which are
# assembly text the host build does not compile (platform/dos/start.S); its other messages and
# its exit statuses are the compiled ones (__getattr__ at the end).
REFUSAL = b"BRIGHTBG:  Requires an 80386 or later processor\r\n"
NOT_ENOUGH_MEMORY = b"BRIGHTBG:  Not enough memory\r\n"

# The video BIOS.
AC_BLINK_ENABLE = 0x08  # VGA attribute controller mode register bit 3: bit 7 blinks

# What the harness finds before it changes anything (its "machine" line).
# int 10h AX=1A00h returns AL=DCC_SUPPORTED (platform/pc.h) where the display combination is
# known, and BL a display combination code (DCC_VGA_COLOUR, DCC_MCGA_ANALOG... below).
VBE_SUPPORTED = 0x004F  # int 10h AX=4F00h returns AX=004Fh where VESA BIOS extensions exist
MODEL_AT = 0xFC  # ROM model byte at F000:FFFEh
MODEL_TANDY = 0xFF
MODEL_PCJR = 0xFD

# DOS memory.
PROGRAM_NAME = "BRIGHTBG"  # as DOS writes it into the memory control block of the program's block


def is_vga(m):
    import shared  # here, not at the top: see __getattr__
    vga = __getattr__("DCC_VGA_COLOUR")
    return m["dcc_al"] == shared.DCC_SUPPORTED and m["dcc_bl"] == vga


def has_ega_bios(m):
    """int 10h AH=12h BL=EGA_INFO (platform/pc.h): BL comes back changed from an EGA-class
    BIOS."""
    import shared  # here, not at the top: see __getattr__
    return m["ega_bl"] != shared.EGA_INFO


def __getattr__(name):
    """BRIGHTBG's other messages and its exit statuses, and the video BIOS's names it uses, from
    the sources under their C++ names as the DOS build compiles them (shared.py), looked up when
    first asked for, so that the palette above serves a tree with no build too (tools/palette-js,
    for make web)."""
    import shared
    main = "run/main.cpp"
    classify = "platform/detect/classify.cpp"
    found = {
        # int 10h AX=1003h BL=0 as (AX, BX): attribute bit 7 is background intensity.
        "BLINK_SERVICE": lambda: (shared.VIDEO_SET_PALETTE << 8 | shared.VIDEO_BLINK_OR_INTENSITY,
                                  shared.VIDEO_INTENSITY),
        "VIDEO_TELETYPE": lambda: shared.VIDEO_TELETYPE,
        # The display combination codes of a VGA and of an MCGA, each on a colour display.
        "DCC_VGA_COLOUR": lambda: shared.number(classify, "DCC_VGA_COLOUR"),
        "DCC_MCGA_ANALOG": lambda: shared.number(classify, "DCC_MCGA_ANALOG"),
        "ADAPTER_NONE": lambda: shared.number(main, "ADAPTER_NONE", signed=True),
        "NO_ADAPTER": lambda: shared.message(main, "NO_ADAPTER").replace(
            b"%d", str(shared.number(main, "ADAPTER_NONE", signed=True)).encode()),
        "NOT_TEXT_MODE": lambda: shared.message(main, "NOT_TEXT_MODE"),
        "EXIT_NOT_TEXT_MODE": lambda: shared.number(main, "EXIT_NOT_TEXT_MODE"),
        "EXIT_NEEDS_386": lambda: shared.EXIT_NEEDS_386,
        "EXIT_NO_MEMORY": lambda: shared.EXIT_NO_MEMORY,
        "EXIT_NO_ADAPTER": lambda: shared.EXIT_NO_ADAPTER,
    }.get(name)
    if found is None:
        raise AttributeError("module %r has no attribute %r" % (__name__, name))
    return found()
