#!/usr/bin/env bash
# Builds the Debian package of the tree in BUILD (default build), installs
# it on this machine with apt-get, runs what it installed, and removes it
# again, leaving the machine as it was. Skipped when a zcube package is
# already installed, so that one is never replaced or removed.
# Usage: packaging/install-and-remove.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

if dpkg-query -W -f='${Status}' zcube 2>/dev/null | grep -qv "not-installed"; then
  echo "install-and-remove: a zcube package is on this machine already; left alone"
  exit 0
fi
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get
     -o DPkg::Lock::Timeout=300 -y)

work=$(mktemp -d)
installed=0
finish() {
  if ((installed)); then "${apt[@]}" purge zcube >/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb=$(echo "$work"/zcube_*.deb)
# apt reads a local package as its own unprivileged user.
chmod 755 "$work" && chmod 644 "$deb"

installed=1
"${apt[@]}" install --no-install-recommends "$deb"
dpkg-query -W -f='${Status}\n' zcube | grep -qx "install ok installed"

# The installed programs, found on the PATH as a user finds them: Debian's
# PATH for users (/etc/profile) holds /usr/games, root's does not.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
[[ $(PATH=$user_path command -v zcube) == /usr/games/zcube ]]
[[ $(PATH=$user_path command -v zcube-shot) == /usr/bin/zcube-shot ]]
version=$(grep -m1 '^CMAKE_PROJECT_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY PATH=$user_path zcube --version </dev/null) == "zcube $version" ]]
cmp <(PATH=$user_path zcube-shot 40 20 --raw) <("$build/tools/zcube-shot" 40 20 --raw)
page=/usr/share/man/man6/zcube.6.gz
dpkg-query -L zcube | grep -qx "$page"
# (Unless dpkg is told to leave manual pages out, as in some containers.)
if [[ -e $page ]] && command -v man >/dev/null; then
  [[ $(MANPATH=/usr/share/man man -w zcube) == "$page" ]]
fi
desktop-file-validate /usr/share/applications/zcube.desktop
[[ -f /usr/share/icons/hicolor/48x48/apps/zcube.png ]]
# The DOSBox settings mount the folder they were installed in.
grep -qx 'mount c "/usr/share/zcube" > nul' /usr/share/zcube/zcube.conf
mapfile -t files < <(dpkg-query -L zcube)

"${apt[@]}" remove zcube
installed=0
if dpkg-query -W -f='${Status}' zcube 2>/dev/null | grep -qv "not-installed"; then
  echo "install-and-remove: zcube is still known to dpkg after its removal" >&2
  exit 1
fi
for path in "${files[@]}"; do
  if [[ -f $path ]]; then
    echo "install-and-remove: $path is left after the removal" >&2
    exit 1
  fi
done
echo "install-and-remove: $(basename "$deb") installed, ran and removed cleanly"
