#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Installs the Debian package on a fresh Debian 12 and starts it there:
#
#   tools/check-package.sh [PACKAGE.deb]    without one, builds it with tools/package.sh
#
# 1. A minimal Debian 12 in a temporary folder (debootstrap --variant=minbase
#    bookworm, from MIRROR, default http://deb.debian.org/debian).
# 2. `apt-get install ./quorvex_*.deb` there, without the recommended packages,
#    so that what the package depends on must be enough for steps 3 and 4: apt
#    brings it from the mirror; the packages it added are listed, and how many
#    apt's default would add with the recommended ones.
# 3. `quorvex --version` prints the package's version.
# 4. The program starts as a plain user on a virtual X server (Xvfb, run here
#    and reached from the chroot through its socket): its window must appear
#    and the program must still run 5 s later. A screenshot is taken when
#    ImageMagick's `import` is installed.
# 5. `apt-get purge quorvex` and `apt-get autoremove` bring the package list
#    back to what it was before step 2.
#
# Logs and the screenshot go to build-package/check-package/. Needs root and
# the Debian mirror; takes a few minutes, mostly downloads, so it is not part
# of tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" = 0 ] || { echo "check-package.sh: needs root (debootstrap, chroot, mount)" >&2; exit 2; }
mirror=${MIRROR:-http://deb.debian.org/debian}
security_mirror=${SECURITY_MIRROR:-http://deb.debian.org/debian-security}

missing=()
command -v debootstrap >/dev/null || missing+=(debootstrap)
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xwininfo >/dev/null || missing+=(x11-utils)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ $# -ge 1 ]; then
    deb=$(realpath "$1")
else
    bash tools/package.sh
    deb=$(realpath build-package/quorvex_*.deb)
fi
version=$(dpkg-deb -f "$deb" Version)
logs=$PWD/build-package/check-package
rm -rf "$logs"
mkdir -p "$logs"

root=$(mktemp -d /var/tmp/quorvex-check.XXXXXX)
chmod 755 "$root" # the plain user of step 4 enters it
mounts=()
xvfb_pid=
program_pid=
cleanup() {
    local m
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do
        umount "${mounts[m]}" || umount -l "${mounts[m]}" || true
    done
    # Only when nothing is mounted below it any more: a bind mount of the X
    # sockets must never be emptied through the chroot.
    if ! findmnt -rn -o TARGET | grep -q "^$root/"; then
        rm -rf --one-file-system "$root"
    else
        echo "check-package.sh: $root still has mounts; left in place" >&2
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

step() { echo; echo "== $*"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

step "debootstrap --variant=minbase bookworm ($mirror)"
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$logs/debootstrap.log" 2>&1 ||
    { tail -20 "$logs/debootstrap.log"; exit 1; }
echo "done in $((SECONDS - start)) s"
# The sources a Debian 12 installation has: the release, its updates and the
# security archive.
cat > "$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security_mirror bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"; mounts+=("$root/proc")
mkdir -p "$root/dev/shm"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"; mounts+=("$root/dev/shm")
in_root apt-get update -q > "$logs/apt-update.log" 2>&1 || { cat "$logs/apt-update.log"; exit 1; }
in_root dpkg-query -W -f '${Package}\n' | sort > "$logs/packages-before.txt"
echo "$(wc -l < "$logs/packages-before.txt") packages installed"

step "apt-get install --no-install-recommends ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
# What apt's default (with the recommended packages) would add on top.
in_root apt-get install -s "/tmp/$(basename "$deb")" > "$logs/apt-install-simulated.log" 2>&1
echo "with recommended packages (apt's default): $(grep -E '^[0-9]+ upgraded' "$logs/apt-install-simulated.log")"
start=$SECONDS
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" > "$logs/apt-install.log" 2>&1 ||
    { tail -30 "$logs/apt-install.log"; exit 1; }
echo "done in $((SECONDS - start)) s"
grep -E "^(Need to get|After this operation|[0-9]+ upgraded)" "$logs/apt-install.log"
in_root dpkg-query -W -f '${Package}\n' | sort > "$logs/packages-installed.txt"
comm -13 "$logs/packages-before.txt" "$logs/packages-installed.txt" > "$logs/packages-added.txt"
echo "added $(wc -l < "$logs/packages-added.txt") packages:"
fmt -w 110 "$logs/packages-added.txt" | sed 's/^/  /'
for plugin in platforms/libqxcb.so imageformats/libqwebp.so imageformats/libqgif.so imageformats/libqjpeg.so; do
    in_root sh -c "ls /usr/lib/*/qt6/plugins/$plugin" > /dev/null || { echo "Qt plugin missing: $plugin" >&2; exit 1; }
done
echo "Qt plugins present: xcb, webp, gif, jpeg"

step "quorvex --version"
in_root quorvex --version | tee "$logs/version.txt"
[ "$(head -1 "$logs/version.txt")" = "Quorvex $version" ] || { echo "expected 'Quorvex $version'" >&2; exit 1; }

step "quorvex on Xvfb, as a plain user"
display=:95
while [ -e "/tmp/.X${display#:}-lock" ] || [ -e "/tmp/.X11-unix/X${display#:}" ]; do
    display=":$(( ${display#:} + 1 ))"
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > "$logs/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"; mounts+=("$root/tmp/.X11-unix")
in_root useradd --create-home --uid 4711 --user-group viewer
install -d -m 700 -o 4711 -g 4711 "$root/run/user/4711"
chroot --userspec=4711:4711 "$root" env -i PATH=/usr/bin:/bin HOME=/home/viewer LANG=C.UTF-8 \
    DISPLAY="$display" XDG_RUNTIME_DIR=/run/user/4711 quorvex > "$logs/quorvex.log" 2>&1 &
program_pid=$!
# The main window: of class quorvex and viewable (Qt's hidden 1 x 1 leader
# window carries the title too).
window=
for _ in $(seq 300); do
    for id in $(xwininfo -display "$display" -root -tree 2>/dev/null | awk '/\("quorvex" / {print $1}'); do
        if xwininfo -display "$display" -id "$id" | grep -q 'Map State: IsViewable'; then
            window=$(xwininfo -display "$display" -root -tree | grep -m1 "^ *$id " | sed 's/^ *//')
            break
        fi
    done
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "no Quorvex window appeared; its output:" >&2; cat "$logs/quorvex.log" >&2; exit 1; }
echo "window: $window"
sleep 5
kill -0 "$program_pid" 2>/dev/null || { echo "the program ended; its output:" >&2; cat "$logs/quorvex.log" >&2; exit 1; }
echo "still running 5 s later"
if command -v import >/dev/null; then
    DISPLAY=$display import -window root "$logs/screenshot.png" && echo "screenshot: $logs/screenshot.png"
fi
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
echo "its output (standard output and error):"
sed 's/^/  /' "$logs/quorvex.log"

step "apt-get purge quorvex; apt-get autoremove --purge"
in_root apt-get purge -y quorvex > "$logs/apt-remove.log" 2>&1
in_root apt-get autoremove -y --purge >> "$logs/apt-remove.log" 2>&1
in_root dpkg-query -W -f '${Package}\n' | sort > "$logs/packages-after-removal.txt"
if ! diff "$logs/packages-before.txt" "$logs/packages-after-removal.txt"; then
    echo "the package list differs from the one before the install" >&2
    exit 1
fi
for path in usr/bin/quorvex usr/share/doc/quorvex usr/share/man/man1/quorvex.1.gz usr/share/applications/quorvex.desktop; do
    [ ! -e "$root/$path" ] || { echo "left behind: /$path" >&2; exit 1; }
done
echo "package list back to the $(wc -l < "$logs/packages-after-removal.txt") packages before the install"

echo
echo "check-package.sh: $(basename "$deb") installs, starts and goes away cleanly on Debian 12 (logs in $logs)"
