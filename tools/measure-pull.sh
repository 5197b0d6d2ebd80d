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
    # For an arm package on another machine apt adds the host's own base too: only packages of
    # the package's architecture (or all) count.
    names=$(sed -n "s/^Inst \([^ :]*\)[^ ]* .*\[\($arch\|all\)\])\$/\1:\2/p" "$tmp/sim" \
        | grep -v '^efusectl:\|^electronic-fuse:' | sed 's/:all$//')
    # shellcheck disable=SC2086
    set -- $(apt-cache show --no-all-versions $names | awk '
        /^$/ { if (!skip && size) { n++; s += size; i += inst } size = inst = skip = 0; next }
        /^Size: / { size = $2 } /^Installed-Size: / { inst = $2 }
        /^Essential: yes$/ || /^Priority: required$/ { skip = 1 }
        END { if (!skip && size) { n++; s += size; i += inst } print n + 0, s + 0, i + 0 }')
    count=$1; download=$2; installed=$3
    echo "$(basename "$deb"): $(($(stat -c %s "$deb") / 1024)) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB;" \
        "apt adds $count packages, $((download / 1048576)) MiB to download, $((installed / 1024)) MiB installed"
done
