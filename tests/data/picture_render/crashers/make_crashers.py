#!/usr/bin/env python3
"""Makes the hand-made hostile icons and metafiles here. Every picture file in this folder must
fail to load with PictureError. icon-planes-times-bits-overflow.ico and
icon-png-chunk-longer-than-file.ico (libpng cleared gigabytes for it) came from fuzzing runs."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def emf_header(frame_w, frame_h, dev=(1000, 1000), mm=(100, 100), extra_records=b""):
    words = [0, 0, 9, 9, 0, 0, frame_w, frame_h, 0x464D4520, 0x10000, 0, 0, 16, 0, 0, 0,
             dev[0], dev[1], mm[0], mm[1], 0, 0, 0]
    header = struct.pack("<II", 1, 8 + 4 * len(words)) + struct.pack("<" + "I" * len(words), *words)
    return header + extra_records + struct.pack("<IIIII", 14, 20, 0, 16, 20)


def placeable(bbox, inch, checksum_ok=True):
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *bbox, inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", head, i)[0]
    return head + struct.pack("<H", checksum if checksum_ok else checksum ^ 1)


def main():
    # Icons: the directory points past the file; a 65535 x 65535 image; an image of 0 bits.
    write("icon-entry-past-end.ico", struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, 1000, 22))
    dib = struct.pack("<IiiHHIIiiII", 40, 65535, 2 * 65535, 1, 32, 0, 0, 0, 0, 0, 0)
    write("icon-huge-image.ico", struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(dib), 22) + dib)
    # Metafiles: a frame far beyond the pixel cap; a record of length 0; a bad placeable checksum;
    # a WMF header whose size runs past the file.
    write("emf-frame-beyond-cap.emf", emf_header(0x7FFFFFFF, 0x7FFFFFFF))
    write("emf-record-length-zero.emf", emf_header(900, 900, extra_records=struct.pack("<II", 0x2B, 0) + b"\0" * 16))
    write("wmf-bad-checksum.wmf", placeable((0, 0, 100, 100), 96, checksum_ok=False) + b"\0" * 18)
    write("wmf-header-past-end.wmf", placeable((0, 0, 100, 100), 96) + struct.pack("<HHH", 1, 0x7FFF, 0x300))


if __name__ == "__main__":
    main()
