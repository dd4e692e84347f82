#!/usr/bin/env python3
"""Writes the settings fixtures; the bytes matter (encodings, line ends), so they are made here."""
from pathlib import Path

HERE = Path(__file__).parent
KEY = r"[HKEY_CURRENT_USER\Software\Quenlar\Vetrix-Studio\Settings]"


def cp1252(text):
    """Windows-1252, its five unassigned bytes standing for the C1 controls of their number."""
    return b"".join(c.encode("latin-1") if c in "\x81\x8d\x8f\x90\x9d" else c.encode("cp1252") for c in text)


def write(name, lines, encoding, bom=b"", eol="\r\n"):
    text = eol.join(lines)
    (HERE / name).write_bytes(bom + (cp1252(text) if encoding == "cp1252" else text.encode(encoding)))


# Every kind of value next to the 32-bit ones, in the code page of REGEDIT4.
write("types.reg", [
    "REGEDIT4",
    "",
    KEY,
    '"Dword"=dword:0000000a',
    '"Negative"=dword:ff00000f',
    '"Short"=dword:7',
    '"Hex4"=hex(4):0a,01,00,00',
    '"Hex4Short"=hex(4):0a,01',
    '"Hex4Long"=hex(4):0a,00,00,00,00',
    '"Empty"=""',
    '"OneChar"="x"',
    '"TwoChars"="xy"',
    '"Umlaut"="\u00fc"',
    '"Binary4"=hex:01,02,03,04',
    '"Binary5"=hex:01,02,\\',
    '  03,04,05',
    '"BinaryEmpty"=hex:',
    '"Qword"=hex(b):01,00,00,00,00,00,00,00',
    '"Expand2"=hex(2):41,00',
    '"Expand3"=hex(2):41,42,00',
    '"Deleted"=dword:00000001',
    '"Deleted"=-',
    '"Twice"=dword:00000001',
    '"Twice"=dword:00000002',
    '"Broken"=dword:xyz',
    '"Esc\\"aped\\\\Name"=dword:00000007',
    '@=dword:00000005',
    "",
    r"[HKEY_CURRENT_USER\Software\Quenlar\Gone\Sub]",
    '"Dword"=dword:00000001',
    "",
    r"[-HKEY_CURRENT_USER\Software\Quenlar\Gone]",
    "",
], "cp1252")

# A version 5.00 export as the registry editor writes it, and the same text in UTF-8.
v5 = [
    "Windows Registry Editor Version 5.00",
    "",
    KEY,
    '"ActRate"=dword:0000000a',
    '"Smiley"="\U0001F600"',
    '"Eins"="\u00e9"',
    '"Expand"=hex(2):41,00,00,00',
    '"Multi"=hex(7):41,00,00,00,\\',
    '  00,00',
    "",
    "",
]
write("v5_utf16.reg", v5, "utf-16-le", bom=b"\xff\xfe")
write("v5_utf8_bom.reg", v5, "utf-8", bom=b"\xef\xbb\xbf")
write("v5_utf8.reg", v5, "utf-8")

# The main window's values with a string where a colour belongs.
write("colour_string.reg", [
    "REGEDIT4",
    "",
    KEY,
    '"ProgressPanel"=dword:00000000',
    '"ActRate"=dword:00001388',
    '"SWGrenze"=dword:fffffffb',
    '"CrossPuls"=dword:0000012c',
    '"ColorEscapeColor"=dword:00ff0000',
    '"ColorEscapeLinie"=dword:00000000',
    '"ColorAntiLine"=dword:00ffffff',
    '"ColorBorderSelect"=dword:0000ff00',
    '"ColorMarkSelect"="rot"',
    '"ColorChangerDest"=dword:000000ff',
    '"ColorChangerSource"=dword:000000ff',
    "",
    "",
], "cp1252")

# Other keys, unknown values, comments, an unparsable line, mixed line ends, a byte the code page
# leaves unassigned and no line end at the very end: all must survive a rewrite.
keep = [
    "REGEDIT4\r\n",
    "\r\n",
    "; von Hand erg\u00e4nzt \x81\n",
    "[HKEY_CURRENT_USER\\Software\\Quenlar\\Andere]\r\n",
    '"Pfad"="C:\\\\Programme\\\\Vetrix"\r\n',
    '"Daten"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n',
    "  16,17,18,19\r\n",
    "\r\n",
    KEY + "\r\n",
    '"Fenster"="gro\u00df"\r\n',
    '"ActRate"=dword:00000005\r\n',
    "das ist keine Zeile\r\n",
    '"SWGrenze"=-\r\n',
    '"ColorSave01"=hex(2):41,00\r\n',
    '"Unbekannt"=dword:00000001\r\n',
    "\r\n",
    "[-HKEY_CURRENT_USER\\Software\\Quenlar\\Alt]\r\n",
    "\r\n",
    "[HKEY_CURRENT_USER\\Software\\Quenlar\\Vetrix-Studio\\Settings\\Unterschl\u00fcssel]\r\n",
    '"Wert"=dword:00000002',
]
(HERE / "keep.reg").write_bytes(cp1252("".join(keep)))
rewritten = [
    line.replace('"ActRate"=dword:00000005', '"ActRate"=dword:00000014')
        .replace('"SWGrenze"=-', '"SWGrenze"=dword:00000080')
        .replace('"ColorSave01"=hex(2):41,00', '"ColorSave01"=dword:00123456')
        .replace('"Unbekannt"=dword:00000001\r\n',
                 '"Unbekannt"=dword:00000001\r\n"CrossPuls"=dword:00000001\r\n"ColorWindows"=dword:ff000005\r\n')
    for line in keep
]
(HERE / "keep_rewritten.reg").write_bytes(cp1252("".join(rewritten)))
