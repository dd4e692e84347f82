#!/usr/bin/env bash
# Times orbasel-batch against ImageMagick's convert on a 24-bit BMP line-art page:
# S/W (threshold), replace (opaque) and multiply (compose), with peak memory of each.
# Usage: bench/compare_imagemagick.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
batch="$build/src/batch/orbasel-batch"
if ! command -v convert >/dev/null; then echo "ImageMagick (convert) is not installed" >&2; exit 1; fi
if [[ ! -x "$batch" ]]; then echo "$batch not found; build the orbasel-batch target first" >&2; exit 1; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 4288 x 6080 page (26 MP): flat regions between 3-pixel black lines on a grid of curved cells.
echo "making the page..." >&2
draw=()
for i in $(seq 0 23); do
  draw+=(-draw "circle $((180 * i + 100)),$((250 * i + 200)) $((180 * i + 250 + i * 7)),$((250 * i + 200))")
done
for i in $(seq 1 15); do draw+=(-draw "line 0,$((i * 380)) 4287,$((i * 380 + 120))"); done
for i in $(seq 1 11); do draw+=(-draw "line $((i * 360)),0 $((i * 360 - 200)),6079"); done
convert -size 4288x6080 xc:white \
  -fill '#e8c070' -draw "rectangle 0,0 2143,3039" -fill '#70a0e0' -draw "rectangle 2144,0 4287,3039" \
  -fill '#a0d080' -draw "rectangle 0,3040 2143,6079" -fill '#e07080' -draw "rectangle 2144,3040 4287,6079" \
  +antialias -stroke black -strokewidth 3 -fill none "${draw[@]}" \
  -type TrueColor BMP3:page.bmp
cp page.bmp lines.bmp
ls -l page.bmp >&2

runs=5
have_hyperfine=0
command -v hyperfine >/dev/null && have_hyperfine=1

# Every run writes a new out.bmp: replacing an existing file makes orbasel-batch sync it to disk
# first (so a power cut cannot lose the old picture), which convert never does.
seconds() {  # mean wall seconds of a command over $runs runs
  local start end
  start=$(date +%s.%N)
  for _ in $(seq "$runs"); do rm -f out.bmp; "$@" >/dev/null 2>&1; done
  end=$(date +%s.%N)
  echo "scale=3; ($end - $start) / $runs" | bc
}

peak_kb() {  # peak resident memory of one run, in KB
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
  else
    echo "?"
  fi
}

compare() {  # name, orbasel command..., --, convert command...
  local name="$1"; shift
  local ours=() theirs=()
  while [[ "$1" != "--" ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  if [[ $have_hyperfine == 1 ]]; then
    hyperfine --warmup 1 --runs "$runs" --prepare 'rm -f out.bmp' --export-json "$name.json" -n orbasel "${ours[*]}" -n convert "${theirs[*]}" >&2
    o=$(python3 -c "import json;print(round(json.load(open('$name.json'))['results'][0]['mean'],3))")
    t=$(python3 -c "import json;print(round(json.load(open('$name.json'))['results'][1]['mean'],3))")
  else
    "${ours[@]}" >/dev/null 2>&1; "${theirs[@]}" >/dev/null 2>&1  # warm the cache
    o=$(seconds "${ours[@]}")
    t=$(seconds "${theirs[@]}")
  fi
  local om tm
  rm -f out.bmp; om=$(peak_kb "${ours[@]}")
  rm -f out.bmp; tm=$(peak_kb "${theirs[@]}")
  printf "%-10s orbasel %7.3f s %8s KB   convert %7.3f s %8s KB   convert/orbasel %5.1fx\n" \
    "$name" "$o" "$om" "$t" "$tm" "$(echo "scale=2; $t / $o" | bc)"
}

echo "mean of $runs runs each; peak memory from /usr/bin/time -v"
compare sw "$batch" --quiet page.bmp --sw 128 out.bmp -- convert page.bmp -threshold 50% out.bmp
compare replace "$batch" --quiet page.bmp --replace '#000000' '#FF0000' out.bmp -- \
  convert page.bmp -fill '#FF0000' -opaque '#000000' out.bmp
compare multiply "$batch" --quiet page.bmp --multiply lines.bmp out.bmp -- \
  convert page.bmp lines.bmp -compose multiply -composite out.bmp
