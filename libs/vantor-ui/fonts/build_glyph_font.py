#!/usr/bin/python3
"""Builds vantor-glyphs.ttf, the small icon font of family "vantor".

Takes a handful of Fork Awesome glyphs (Debian package fonts-fork-awesome, SIL OFL 1.1) and
places them at the code points the views draw. Needs python3-fonttools (run it with the system
python: /usr/bin/python3 build_glyph_font.py [source.ttf] [output.ttf]).
"""
import sys
from fontTools.ttLib import TTFont
from fontTools import subset

SOURCE = "/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf"

# target code point -> Fork Awesome glyph name
GLYPHS = {
    0xE801: "external-link",   # pop the preview out into its own window
    0xE802: "times",           # close the preview
    0xF1B2: "cube",            # viewport mode
    0xF0F6: "file-text-o",     # text mode
    0xF1C9: "file-code-o",     # binary mode
    0xF1CB: "sort-asc",        # column sorted ascending
    0xF1CC: "sort-desc",       # column sorted descending
    0xF1CA: "sort",
    0xF1CD: "life-ring",
    0xF1CE: "circle-o-notch",
    0xF1CF: "files-o",
}


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    output = sys.argv[2] if len(sys.argv) > 2 else "vantor-glyphs.ttf"
    font = TTFont(source)
    names = set(font.getGlyphOrder())
    for cp, name in GLYPHS.items():
        if name not in names:
            sys.exit(f"glyph {name} missing from {source}")
    cmap = font["cmap"]
    cmap.tables = [t for t in cmap.tables if (t.platformID, t.platEncID) == (3, 1)]
    cmap.tables[0].cmap = dict(GLYPHS)
    options = subset.Options()
    options.drop_tables += ["FFTM", "gasp", "cvt ", "fpgm", "prep"]
    options.name_IDs = []
    options.hinting = False
    options.notdef_outline = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(GLYPHS))
    subsetter.subset(font)
    name = font["name"]
    name.names = []
    for nid, text in ((1, "vantor"), (2, "Regular"), (3, "vantor Regular"), (4, "vantor"),
                      (5, "Version 1.0"), (6, "vantor-Regular"),
                      (13, "Glyphs from Fork Awesome, SIL Open Font License 1.1")):
        name.setName(text, nid, 3, 1, 0x409)
    font["post"].formatType = 3.0  # no glyph names needed
    font.save(output)


if __name__ == "__main__":
    main()
