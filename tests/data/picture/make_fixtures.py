#!/usr/bin/env python3
"""Makes the small JPEG fixtures (with cjpeg) and the hostile files in crashers/.

Run from this folder; the files are checked in, so this only documents how they were made.
Every file in crashers/ must fail to load with PictureError.
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
JPEG = os.path.join(HERE, "jpeg")
CRASH = os.path.join(HERE, "crashers")


def ppm(width, height):
    """Line-art-like content: white paper, black strokes, a few flat colour areas."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            if (x + y) % 11 == 0 or x == width // 3:
                px = (0, 0, 0)
            elif x > width // 2 and y > height // 2:
                px = (230, 40, 40)
            elif x < width // 4 and y < height // 3:
                px = (40 + x * 3 % 200, 180, 60 + y * 5 % 190)
            else:
                px = (255, 255, 255)
            row += bytes(px)
        rows.append(bytes(row))
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)


def strokes(width, height, above):
    """White paper with black strokes in the rows above `above` only."""
    rows = []
    for y in range(height):
        rows.append(bytes((0 if y < above and (x + 2 * y) % 9 < 2 else 255) for x in range(width) for _ in range(3)))
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)


def cjpeg(name, args, width=48, height=32, strokes_above=None):
    src = os.path.join(JPEG, "source.ppm")
    with open(src, "wb") as f:
        f.write(ppm(width, height) if strokes_above is None else strokes(width, height, strokes_above))
    out = os.path.join(JPEG, name)
    subprocess.run(["cjpeg"] + args + ["-outfile", out, src], check=True)
    os.remove(src)
    with open(out, "rb") as f:
        return f.read()


def bmp(width, height, bpp, compression, extra, pixels, info_size=40, offset=None, colours_used=0,
        planes=1, size_field=None):
    if offset is None:
        offset = 14 + info_size + len(extra)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, planes, bpp, compression,
                       len(pixels), 2835, 2835, colours_used, 0)
    info = (info + b"\0" * info_size)[:info_size] if info_size >= 40 else info[:info_size]
    size = size_field if size_field is not None else 14 + len(info) + len(extra) + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + info + extra + pixels


def grey_palette(n):
    return b"".join(bytes((i, i, i, 0)) for i in range(n))


def write(name, data):
    with open(os.path.join(CRASH, name), "wb") as f:
        f.write(data)


def set_sof_size(data, width, height):
    for marker in (b"\xff\xc0", b"\xff\xc1", b"\xff\xc2", b"\xff\xc9", b"\xff\xca"):
        at = data.find(marker)
        if at >= 0:
            return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]
    raise ValueError("no SOF")


def main():
    os.makedirs(JPEG, exist_ok=True)
    os.makedirs(CRASH, exist_ok=True)

    # Fixtures compared with djpeg: the layouts real files use.
    baseline = cjpeg("baseline-420.jpg", ["-quality", "85"])
    cjpeg("baseline-444-odd-size.jpg", ["-quality", "92", "-sample", "1x1"], 37, 21)
    cjpeg("baseline-422.jpg", ["-quality", "75", "-sample", "2x1"])
    progressive = cjpeg("progressive.jpg", ["-quality", "80", "-progressive"], 45, 29)
    cjpeg("grey.jpg", ["-quality", "90", "-grayscale"], 33, 17)
    cjpeg("restart-markers.jpg", ["-quality", "85", "-restart", "1B"])
    cjpeg("arithmetic.jpg", ["-quality", "85", "-arithmetic"])
    # Strokes in the top rows only: the coder drops the zero bytes of the blank rest, so its scan data
    # ends many rows before the picture does, and the file is still whole.
    arith_top = cjpeg("arithmetic-blank-below.jpg", ["-quality", "85", "-arithmetic", "-grayscale"], 48, 160,
                      strokes_above=24)
    arith_restart = cjpeg("arithmetic-restart.jpg", ["-quality", "85", "-arithmetic", "-restart", "1"], 48, 64)
    blank = cjpeg("arithmetic-blank.jpg", ["-quality", "85", "-arithmetic", "-grayscale"], 64, 64, strokes_above=0)

    # BMP: cut at every header field, absurd sizes, bad offsets, bad combinations.
    good8 = bmp(4, 2, 8, 0, grey_palette(256), bytes(range(8)))
    for name, length in [("bmp-empty.bmp", 0), ("bmp-signature-only.bmp", 2), ("bmp-cut-file-header.bmp", 10),
                         ("bmp-cut-info-size.bmp", 16), ("bmp-cut-width.bmp", 20), ("bmp-cut-height.bmp", 24),
                         ("bmp-cut-bpp.bmp", 29), ("bmp-cut-compression.bmp", 32),
                         ("bmp-cut-colours-used.bmp", 50), ("bmp-cut-palette.bmp", 300),
                         ("bmp-cut-pixels.bmp", len(good8) - 3)]:
        write(name, good8[:length])
    write("bmp-wrong-signature.bmp", b"BA" + good8[2:])
    write("bmp-cut-masks.bmp", bmp(2, 2, 32, 3, b"\0\0\xff\0\0\xff", b"")[:60])
    write("bmp-huge-dimensions.bmp", bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, b"", b"\0" * 16))
    write("bmp-lying-size-below-cap.bmp", bmp(16000, 16000, 8, 0, grey_palette(256), b"\0" * 100))
    # 2^27 pixels, under the cap; width x 32 bits is 2^32, which wraps to a zero-byte row in 32 bits.
    write("bmp-row-stride-overflow.bmp", bmp(0x08000000, 1, 32, 0, b"", b"\0" * 64))
    write("bmp-negative-width.bmp", bmp(-4, 2, 24, 0, b"", b"\0" * 24))
    write("bmp-height-int-min.bmp", bmp(4, -0x80000000, 24, 0, b"", b"\0" * 24))
    write("bmp-offset-past-end.bmp", bmp(4, 2, 24, 0, b"", b"\0" * 24, offset=0xFFFFFFF0))
    write("bmp-offset-inside-header.bmp", bmp(4, 2, 24, 0, b"", b"\0" * 24, offset=20))
    write("bmp-palette-past-end.bmp", bmp(4, 2, 8, 0, grey_palette(4), b"", offset=54 + 1024, colours_used=256))
    write("bmp-info-size-8.bmp", bmp(4, 2, 24, 0, b"", b"\0" * 24, info_size=8))
    write("bmp-info-size-huge.bmp", bmp(4, 2, 24, 0, b"", b"\0" * 24)[:14] + struct.pack("<I", 0xFFFFFFFF)
          + bmp(4, 2, 24, 0, b"", b"\0" * 24)[18:])
    write("bmp-bpp-3.bmp", bmp(4, 2, 3, 0, b"", b"\0" * 16))
    write("bmp-bpp-0.bmp", bmp(4, 2, 0, 0, b"", b"\0" * 16))
    write("bmp-planes-0.bmp", bmp(4, 2, 24, 0, b"", b"\0" * 24, planes=0))
    write("bmp-bitfields-24bpp.bmp", bmp(4, 2, 24, 3, struct.pack("<III", 0xFF0000, 0xFF00, 0xFF), b"\0" * 24))
    write("bmp-embedded-jpeg.bmp", bmp(4, 2, 0, 4, b"", baseline[:200]))
    write("bmp-embedded-png.bmp", bmp(4, 2, 0, 5, b"", b"\x89PNG\r\n\x1a\n" + b"\0" * 40))
    write("bmp-os2-rle24.bmp", bmp(4, 2, 24, 4, b"", b"\x04\x00\x00\xff\x00\x00\x01", info_size=64))
    write("bmp-os2-huffman.bmp", bmp(4, 2, 1, 3, b"\0" * 8, b"\0" * 8, info_size=64))
    write("bmp-rle8-top-down.bmp", bmp(4, -2, 8, 1, grey_palette(4), b"\x04\x01\x00\x00\x04\x02\x00\x01"))
    write("bmp-rle8-with-4bpp.bmp", bmp(4, 2, 4, 1, grey_palette(16), b"\x04\x01\x00\x00\x04\x02\x00\x01"))
    write("bmp-rle4-with-8bpp.bmp", bmp(4, 2, 8, 2, grey_palette(4), b"\x04\x11\x00\x00\x04\x22\x00\x01"))
    write("bmp-rle8-absolute-past-end.bmp", bmp(4, 2, 8, 1, grey_palette(4), b"\x00\xc8\x01\x02\x03"))
    write("bmp-rle8-no-end.bmp", bmp(4, 2, 8, 1, grey_palette(4), b"\x04\x01\x00\x00\x02\x02"))
    write("bmp-rle8-cut-delta.bmp", bmp(4, 2, 8, 1, grey_palette(4), b"\x02\x01\x00\x02\x01"))
    write("bmp-rle8-delta-out-of-picture.bmp", bmp(4, 2, 8, 1, grey_palette(4), b"\x00\x02\x01\x05\x04\x01\x00\x01"))
    write("bmp-rle8-delta-past-row-end.bmp", bmp(4, 2, 8, 1, grey_palette(4), b"\x02\x01\x00\x02\x09\x00\x00\x01"))
    write("bmp-rle4-lying-size.bmp", bmp(30000, 8000, 4, 2, grey_palette(16), b"\x00\x00" * 10 + b"\x00\x01"))

    # JPEG: cut short anywhere, absurd or lying frame sizes, broken headers.
    write("jpeg-empty.jpg", b"")
    write("jpeg-soi-only.jpg", b"\xff\xd8")
    write("jpeg-not-jpeg.jpg", b"GIF89a" + b"\0" * 64)
    write("jpeg-cut-in-header.jpg", baseline[:120])
    write("jpeg-cut-half.jpg", baseline[:len(baseline) // 2])
    write("jpeg-cut-before-eoi.jpg", baseline[:-2])
    write("jpeg-progressive-cut.jpg", progressive[:len(progressive) * 2 // 3])
    write("jpeg-huge-frame.jpg", set_sof_size(baseline, 65500, 65500))
    write("jpeg-lying-frame-below-cap.jpg", set_sof_size(baseline, 16000, 16000))
    write("jpeg-zero-width.jpg", set_sof_size(baseline, 0, 32))
    # Cut inside the scan with the end marker put back: Huffman runs into the marker, and arithmetic
    # coding into a restart marker that is missing.
    write("jpeg-cut-with-eoi.jpg", baseline[:len(baseline) // 2] + b"\xff\xd9")
    write("jpeg-arithmetic-restart-cut-with-eoi.jpg", arith_restart[:len(arith_restart) // 2] + b"\xff\xd9")
    # A blank picture costs next to nothing in arithmetic coding; a frame of 16384 x 16384 from a
    # few hundred bytes is refused before the gigabyte is allocated.
    write("jpeg-arithmetic-lying-frame.jpg", set_sof_size(blank, 16384, 16384))
    at = baseline.find(b"\xff\xc0")
    write("jpeg-no-components.jpg", baseline[:at + 9] + b"\0" + baseline[at + 10:])
    write("jpeg-bad-sampling.jpg", baseline[:at + 11] + b"\x55" + baseline[at + 12:])


if __name__ == "__main__":
    main()
