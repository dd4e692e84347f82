#!/usr/bin/env bash
# Saves the window with each tool panel as PNG files, for looking at the layout.
#   scripts/ui-screenshots.sh [FOLDER]     (default: build/screenshots)
# Uses the real display when there is one, else the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/screenshots}
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target ui_screenshots
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
build/tests/ui/ui_screenshots "$folder"
