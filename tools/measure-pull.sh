#!/bin/sh
# What apt pulls onto a bare Debian 12 (the Essential and "required" packages, as debootstrap's
# minbase leaves it) for efusectl alone and for the desktop package (with the efusectl it
# depends on), without recommended packages: how many packages, how many MiB to download and
# to install. apt only simulates the installation onto an empty system; the Essential and
# required packages of what it names are then left out.
# Usage: tools/measure-pull.sh EFUSECTL_DEB ELECTRONIC_FUSE_DEB
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cli=$(realpath "$1"); gui=$(realpath "$2")
for debs in "$cli" "$cli $gui"; do
    deb=${debs##* }
    arch=$(dpkg-deb -f "$deb" Architecture)
    # shellcheck disable=SC2086
    apt-get install -s --no-install-recommends -o Dir::State::status=/dev/null $debs > "$tmp/sim" 2>&1 \
        || { cat "$tmp/sim"; exit 1; }
    count=0; download=0; installed=0
    # For an arm package on another machine apt adds the host's own base too: only packages of
    # the package's architecture (or all) count.
    for p in $(sed -n "s/^Inst \([^ :]*\)[^ ]* .*\[\($arch\|all\)\])\$/\1:\2/p" "$tmp/sim"); do
        case $p in efusectl:*|electronic-fuse:*) continue ;; *:all) p=${p%:all} ;; esac
        apt-cache show --no-all-versions "$p" > "$tmp/show" 2>/dev/null || continue
        grep -qx 'Essential: yes\|Priority: required' "$tmp/show" && continue
        count=$((count + 1))
        download=$((download + $(sed -n 's/^Size: //p' "$tmp/show")))
        installed=$((installed + $(sed -n 's/^Installed-Size: //p' "$tmp/show")))
    done
    echo "$(basename "$deb"): $(($(stat -c %s "$deb") / 1024)) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB;" \
        "apt adds $count packages, $((download / 1048576)) MiB to download, $((installed / 1024)) MiB installed"
done
