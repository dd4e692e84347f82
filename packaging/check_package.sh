#!/usr/bin/env bash
# Checks the desktop integration and the Debian package of a finished build:
# validates the desktop entry and the AppStream metadata, builds the package with cpack into a
# temporary folder, reads its control fields and installs it with dpkg into a scratch root (never
# the real system), then checks the installed tree.
#   check_package.sh BUILD_DIR APP_ID VERSION "ICON_SIZES"
set -euo pipefail

build=$(cd "$1" && pwd)
app_id=$2
version=$3
read -r -a icon_sizes <<<"$4"
here=$(cd "$(dirname "$0")" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orbasel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

step "desktop entry"
desktop-file-validate "$here/$app_id.desktop" || fail "desktop-file-validate"

step "AppStream metadata"
appstreamcli validate --no-net "$here/$app_id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$here/$app_id.metainfo.xml" ||
  fail "the metadata names no release $version"

step "building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb="$work/out/orbasel_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  ls "$work/out" >&2
  echo "FAIL: cpack made no orbasel_${version}_${arch}.deb" >&2
  exit 1
fi

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orbasel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libc6 libstdc++6; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends lacks $library: $depends"
done
[[ "$(field Recommends)" == *qt6-translations-l10n* ]] || fail "Recommends lacks qt6-translations-l10n"

# Everything the package ships lies under /usr/bin and /usr/share.
while read -r path; do
  case "$path" in
    ./ | ./usr/ | ./usr/bin/* | ./usr/share/*) ;;
    *) fail "the package ships $path" ;;
  esac
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)

step "installing into a scratch root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root holds no other package, so the library dependencies cannot be met there.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; echo "FAIL: dpkg -i into the scratch root" >&2; exit 1; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' orbasel)" = "install ok installed" ] ||
  fail "dpkg does not list orbasel as installed in the scratch root"

step "installed tree"
usr="$root/usr"
need() { [ -s "$usr/$1" ] || fail "not installed: /usr/$1"; }
for program in orbasel orbasel-batch; do
  need "bin/$program"
  [ -x "$usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
need "share/applications/$app_id.desktop"
need "share/metainfo/$app_id.metainfo.xml"
need share/doc/orbasel/index.html
for size in "${icon_sizes[@]}"; do
  icon="share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  need "$icon"
  [ -f "$usr/$icon" ] && { file -b "$usr/$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "/usr/$icon is no $size x $size PNG: $(file -b "$usr/$icon")"; }
done
# The batch tool's man page, wherever its install rule puts one.
if grep -q "man1" "$build/src/batch/cmake_install.cmake"; then
  compgen -G "$usr/share/man/man1/orbasel-batch.1*" >/dev/null || fail "not installed: the man page of orbasel-batch"
fi

# The installed files agree with each other: the menu entry starts the installed program and names
# the installed icon, and the metadata finds its desktop entry.
desktop_file="$usr/share/applications/$app_id.desktop"
if [ -f "$desktop_file" ]; then
  desktop-file-validate "$desktop_file" || fail "desktop-file-validate of the installed entry"
  grep -qx "Exec=orbasel %f" "$desktop_file" || fail "the entry does not start orbasel with the file"
  grep -qx "Icon=$app_id" "$desktop_file" || fail "the entry names another icon"
  for type in image/bmp image/jpeg image/vnd.microsoft.icon image/emf image/wmf; do
    grep -q "^MimeType=.*$type;" "$desktop_file" || fail "the entry does not open $type"
  done
fi
appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli validate-tree of the installed tree"

# The installed programs start with the system's libraries: the batch tool answers, the window
# program is still running after a few seconds (its settings go to a scratch folder).
"$usr/bin/orbasel-batch" --help >/dev/null || fail "the installed orbasel-batch --help"
mkdir -p "$work/config"
status=0
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen timeout 3 "$usr/bin/orbasel" >"$work/orbasel.log" 2>&1 ||
  status=$?
[ "$status" -eq 124 ] || { cat "$work/orbasel.log" >&2; fail "the installed orbasel ended at start with status $status"; }

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb") checked"
