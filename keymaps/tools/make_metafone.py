#!/usr/bin/env python3
"""Writes keymaps/metafone.qkt, the metaphone keymap of the dictionary.

The nine Indic Unicode blocks share one layout (the same offset is the same
letter in every script), so one table of offsets gives the code of every
letter of every shipped script. Run it again after changing the table.
"""
import os
import unicodedata

BLOCKS = [
    ("Devanagari (Hindi, Marathi, Sanskrit)", 0x0900),
    ("Bengali", 0x0980),
    ("Gurmukhi", 0x0A00),
    ("Gujarati", 0x0A80),
    ("Oriya", 0x0B00),
    ("Tamil", 0x0B80),
    ("Telugu", 0x0C00),
    ("Kannada", 0x0C80),
    ("Malayalam", 0x0D00),
]

# offset -> code; "" drops the letter. Letters that sound alike share a code:
# aspirated and plain stops, retroflex and dental, all nasals, all sibilants,
# long and short vowels.
TABLE = {
    0x01: "N", 0x02: "N", 0x03: "H",
    0x05: "A", 0x06: "A", 0x07: "I", 0x08: "I", 0x09: "U", 0x0A: "U", 0x0B: "R", 0x0C: "L",
    0x0D: "E", 0x0E: "E", 0x0F: "E", 0x10: "E", 0x11: "O", 0x12: "O", 0x13: "O", 0x14: "O",
    0x15: "K", 0x16: "K", 0x17: "G", 0x18: "G", 0x19: "N",
    0x1A: "C", 0x1B: "C", 0x1C: "J", 0x1D: "J", 0x1E: "N",
    0x1F: "T", 0x20: "T", 0x21: "D", 0x22: "D", 0x23: "N",
    0x24: "T", 0x25: "T", 0x26: "D", 0x27: "D", 0x28: "N", 0x29: "N",
    0x2A: "P", 0x2B: "P", 0x2C: "B", 0x2D: "B", 0x2E: "M",
    0x2F: "Y", 0x30: "R", 0x31: "R", 0x32: "L", 0x33: "L", 0x34: "L", 0x35: "B",
    0x36: "S", 0x37: "S", 0x38: "S", 0x39: "H",
    0x60: "R", 0x61: "L",
}
# Signs, virama, nukta, avagraha and the like are dropped after the first letter.
DROPPED = set(range(0x3C, 0x3E)) | set(range(0x3E, 0x4E)) | {0x4E, 0x4F, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
                                                             0x62, 0x63}
# Letters outside the shared layout.
EXTRA = {
    0x09CE: "T",                      # Bengali khanda ta
    0x09DC: "R", 0x09DD: "R", 0x09DF: "Y",
    0x0A5C: "R", 0x0A70: "N", 0x0A71: "",  # Gurmukhi rra, tippi, addak
    0x0B5C: "R", 0x0B5D: "R", 0x0B5F: "Y", 0x0B71: "B",
    0x0D7A: "N", 0x0D7B: "N", 0x0D7C: "R", 0x0D7D: "L", 0x0D7E: "L", 0x0D7F: "K",  # Malayalam chillus
}

CASES = """\
// same: दिन दीन
// same: शाम साम
// same: कमल कमाल
// same: खाना काना
// same: पत्थर पथर
// same: मराठी मराटी
// same: সকাল শকাল
// same: ਪਾਣੀ ਪਾਨੀ
// same: અમદાવાદ અમદાબાદ
// same: ଓଡ଼ିଆ ଓଡିଆ
// same: கண் கன்
// same: తెలుగు తేలుగు
// same: ಕನ್ನಡ ಕನಡ
// same: അവൻ അവന്
// differ: कमल कलम
// differ: पानी बानी
// same: वन बन
// differ: राम नाम
// differ: மலர் மரம்
// differ: ಮನೆ ಹನೆ
"""


def assigned(cp):
    try:
        unicodedata.name(chr(cp))
        return True
    except ValueError:
        return False


def main():
    lines = [
        "// The metaphone keymap of the dictionary: every letter of the shipped",
        "// scripts (its UTF-8 bytes as the key) gives a short Latin code, so that",
        "// words that sound alike get the same key. Written by tools/make_metafone.py.",
        "//",
        "// Codes: A I U E O vowels (long and short alike: a aa, i ii, u uu, e ai, o au);",
        "// K (k kh) G (g gh) C (c ch) J (j jh) T (t th, retroflex and dental) D (d dh,",
        "// both) N (every nasal, anusvara, candrabindu) P (p ph) B (b bh) M Y R (r,",
        "// vocalic r, rra) L (l, ll, vocalic l) B (b bh v w) S (sh ss s) H (h, visarga).",
        "// Vowel signs, virama, nukta and avagraha give nothing, so only the letters",
        "// of a word count after its first; they are tagged h so that the letter",
        "// before them still counts as the previous one. A code repeated by the next",
        "// letter is dropped (virama mode repeat, with an empty virama): doubled",
        "// consonants sound like single ones. The key is the first four codes.",
        "#id = metafone",
        "#name = Metaphone",
        "#language = ",
        "#scheme = unicode",
        "#encoding = ASCII",
        "#virama = '', repeat",
        "",
        "#others",
    ]
    for title, base in BLOCKS:
        lines.append("// " + title)
        for offset in range(0x01, 0x80):
            cp = base + offset
            if not assigned(cp):
                continue
            if offset in TABLE:
                lines.append("\\x%X '%s'" % (cp, TABLE[offset]))
            elif offset in DROPPED:
                lines.append("\\x%X ''[h]" % cp)
        for cp, code in sorted(EXTRA.items()):
            if base <= cp < base + 0x80 and assigned(cp):
                lines.append("\\x%X '%s'" % (cp, code))
    lines.append("")
    lines.append("// Words that must share a key, and words that must not.")
    lines.extend(CASES.rstrip("\n").split("\n"))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "metafone.qkt")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
