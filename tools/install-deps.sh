#!/usr/bin/env bash
# Installs the Debian packages the project needs that this machine lacks: as root with apt-get,
# otherwise through sudo. `--run` asks only for what building and running kupc needs (the PC's x86
# processor is Unicorn: libunicorn-dev, found through pkg-config); without it, also what building
# everything (nasm: the real DOS executables; mtools and dosfstools: their diskette image), running
# every test (dosbox; bcc with elks-libc, whose libdos.a makes the C test program for DOS) and the
# benchmarks (fatrace, beside kupc --watch) need.
set -euo pipefail

packages=(g++ cmake make pkg-config libunicorn-dev)
if [ "${1:-}" != "--run" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev tmux nasm dosbox fatrace
    mtools dosfstools bcc bin86 elks-libc)
fi

missing=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install as root: apt-get install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}"
