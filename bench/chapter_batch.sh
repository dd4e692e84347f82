#!/bin/sh
# A chapter of 16 pages: one run with --output-dir against 16 single runs one after another.
# Usage: bench/chapter_batch.sh [path/to/orbasel-batch] [pages] [width] [height]
# Prints both times and the speed-up; the goal is at least 1.7 on two cores.
set -eu

exe=${1:-build/src/batch/orbasel-batch}
pages=${2:-16}
width=${3:-1654}   # A4 at 200 dpi
height=${4:-2339}
[ -x "$exe" ] || { echo "chapter_batch.sh: $exe fehlt (erst bauen)" >&2; exit 2; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

work=$(mktemp -d "${TMPDIR:-/tmp}/orbasel-chapter.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/pages" "$work/single" "$work/chapter"

# One page of line art: coloured bands crossed by black lines, a 24-bit BMP.
python3 - "$work/pages/seite01.bmp" "$width" "$height" <<'EOF'
import struct, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
stride = (w * 3 + 3) & ~3
colours = [(0x40, 0x80, 0xE0), (0x30, 0xC0, 0x60), (0xE0, 0xD0, 0xF0), (0x90, 0x20, 0xC0)]
rows = []
for y in range(h):
    line = bytearray()
    for band in range(0, w, 64):
        n = min(64, w - band)
        c = bytes(colours[(band // 64 + y // 97) % len(colours)])
        line += c * n
    for x in range(0, w, 64):            # vertical lines, as thick as a scanned pen stroke
        line[x * 3:x * 3 + 24] = b"\0" * 24
    if y % 97 < 8:                        # horizontal lines
        line = bytearray(len(line))
    rows.append(bytes(line) + b"\0" * (stride - w * 3))
data = b"".join(reversed(rows))
header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
open(path, "wb").write(header + data)
EOF
i=2
while [ "$i" -le "$pages" ]; do
    cp "$work/pages/seite01.bmp" "$work/pages/seite$(printf %02d "$i").bmp"
    i=$((i + 1))
done

steps="--anti-escape #000000 #FF0000 --anti-line auto-a #000000 --swap #4080E0 #30C060 --sw 100"

now() { date +%s.%N; }

start=$(now)
for page in "$work"/pages/*.bmp; do
    # shellcheck disable=SC2086 # the steps are separate words on purpose
    "$exe" --quiet "$page" $steps "$work/single/$(basename "$page")"
done
single=$(echo "$(now) - $start" | bc)

start=$(now)
# shellcheck disable=SC2086
"$exe" --quiet $steps --output-dir "$work/chapter" "$work"/pages/*.bmp
chapter=$(echo "$(now) - $start" | bc)

for page in "$work"/single/*.bmp; do
    cmp -s "$page" "$work/chapter/$(basename "$page")" || { echo "chapter_batch.sh: $(basename "$page") differs" >&2; exit 1; }
done

cores=$(nproc)
printf '%s pages of %sx%s on %s cores\n' "$pages" "$width" "$height" "$cores"
printf 'single runs one after another: %6.2f s\n' "$single"
printf 'one chapter run:               %6.2f s\n' "$chapter"
printf 'speed-up:                      %6.2f x\n' "$(echo "$single / $chapter" | bc -l)"
