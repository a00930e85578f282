#!/usr/bin/env bash
# kupc as people install it: `cmake --install` of a built tree into a DESTDIR gives bin/kupc, its
# manual page and share/kupc with the distribution diskette and its image; the installed kupc,
# run from a folder that has nothing to do with the build, prints its version, puts the installed
# diskette with the real DOS executables in drive B: and installs the package from it; and
# `cpack -G DEB` makes a Debian package of the same files with its dependencies named.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kupc-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/dest" cmake --install "$build" --prefix /opt/kupc >"$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"
prefix="$work/dest/opt/kupc"
kupc="$prefix/bin/kupc"
share="$prefix/share/kupc"
[ -x "$kupc" ] || fail "no bin/kupc"
[ -f "$prefix/share/man/man1/kupc.1" ] || fail "no share/man/man1/kupc.1"
cmp -s "$share/KU102.IMA" "$build/KU102.IMA" || fail "share/kupc/KU102.IMA is not the built image"

# The diskette folder: the ten files with the release date, the programs as built.
files=(KuLodDir.BAT KuLodP_D.BAT KuLodPgm.BAT KuSv2Dsk.BAT KUDIR.EXE KURES.EXE KuProblm.FRM KUDIR.HLP
  KuRead.ME KUINSTAL.EXE)
[ "$(ls "$share/diskette" | wc -l)" -eq ${#files[@]} ] || fail "share/kupc/diskette: $(ls "$share/diskette")"
for f in "${files[@]}"; do
  [ "$(date -r "$share/diskette/$f" '+%Y-%m-%d %H:%M')" = "1994-06-01 01:02" ] || fail "$f is not dated 1994-06-01 01:02"
done
for f in KURES.EXE KUDIR.EXE KUINSTAL.EXE; do
  cmp -s "$share/diskette/$f" "$build/realmode/dos/$f" || fail "share/kupc/diskette/$f is not the built program"
done

# The manual page formats without a warning and names the version kupc prints.
warnings=$(man -l --warnings -E UTF-8 "$prefix/share/man/man1/kupc.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l warns: $warnings"
version=$(cd / && "$kupc" --version) || fail "kupc --version exits with $?"
[ "$version" = "kupc 1.02" ] || fail "kupc --version says '$version'"
MANWIDTH=80 man -l "$prefix/share/man/man1/kupc.1" 2>/dev/null | grep -qF -- "$version" ||
  fail "the manual page does not name $version"

# The installed kupc from an unrelated folder: drive B: holds the installed diskette, and KUINSTAL
# run from it installs the real executables into C:\KU.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
out=$("$kupc" --headless --data-dir "$work/data" -c "VER" -c "B:" -c "KUINSTAL S @S" --keys "x{Esc}Y" 2>&1) ||
  fail "the installed kupc exits with $?: $out"
for f in "${files[@]}"; do
  cmp -s "$work/data/demo/B/$f" "$share/diskette/$f" || fail "B:\\$f is not the installed diskette's"
done
for f in KURES.EXE KUDIR.EXE; do
  cmp -s "$work/data/demo/C/KU/$f" "$share/diskette/$f" || fail "C:\\KU\\$f is not the installed program: $out"
done
# The programs installed from there run in the PC: the monitor is loaded by the demo disk's
# AUTOEXEC.BAT from C:\KU.
out=$("$kupc" --headless --data-dir "$work/data" -c "MEM /C" 2>&1) || fail "kupc with the installed programs: $out"
grep -q "KURES" <<<"$out" || fail "the installed KURES.EXE is not resident: $out"
# A system folder of the host is refused, with exit code 2.
if "$kupc" --headless --drive "C=$work/../../dev" -c "ECHO x > Y.TXT" 2>"$work/err"; then
  fail "kupc mapped /dev"
else
  [ $? -eq 2 ] || fail "kupc --drive C=/dev exits with other than 2"
fi
grep -q "system folder" "$work/err" || fail "no message for /dev: $(cat "$work/err")"
[ ! -e /dev/Y.TXT ] || fail "/dev/Y.TXT was made"

# The Debian package holds the same files and names its dependencies.
cd "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/deb/kupc_1.02_*.deb) || fail "no kupc_1.02_*.deb"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/kupc ./usr/share/man/man1/kupc.1 ./usr/share/kupc/KU102.IMA ./usr/share/kupc/diskette/KURES.EXE; do
  grep -qF " $path" <<<"$contents" || fail "$deb lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
echo "installed, ran and packaged: $deb"
