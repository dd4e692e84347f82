#!/usr/bin/env bash
# Builds Orbasel and starts the window program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DORBASEL_BENCH=OFF
if [ ! -x build/src/app/orbasel ]; then
  exec build/src/batch/orbasel-batch --help
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt)." >&2
  echo "Orbasel ohne Bildschirm in einem virtuellen X-Server starten:" >&2
  echo "  xvfb-run -a -s '-screen 0 1600x1000x24' build/src/app/orbasel" >&2
  exit 1
fi
exec build/src/app/orbasel "$@"
