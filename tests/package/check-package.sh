#!/bin/sh
# Checks the two Debian packages that `make package` built (for the host or, in a cross build,
# for arm64 or armhf): control fields, what lies in which package, the dependencies (efusectl
# pulls in no graphical library or font), the validators and lintian, that the programs are
# built for the package's processor, and that the unpacked window tool starts and finds its
# pictures (on the host's architecture only).
# Usage: tests/package/check-package.sh [build dir]
set -eu

build=${1:-build}
src=$(cd "$(dirname "$0")/../.." && pwd)
id=de.tarmeno.ElectronicFuse
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# A cross build names its architecture by its toolchain file (tools/cross/ARCH.cmake).
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$toolchain" ]; then arch=$(basename "$toolchain" .cmake); else arch=$(dpkg --print-architecture); fi
cli=$build/efusectl_${version}_$arch.deb
gui=$build/electronic-fuse_${version}_$arch.deb
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

[ -n "$version" ] || { echo "FAIL: no project version in $build/CMakeCache.txt"; exit 1; }
for deb in "$cli" "$gui"; do
    [ -f "$deb" ] || { echo "FAIL: $deb is missing (run make package)"; exit 1; }
    echo "== $deb"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
root=$tmp/root

# Control fields of both.
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$cli" "$gui"; do
    name=$(basename "$deb" | cut -d_ -f1)
    [ "$(field "$deb" Package)" = "$name" ] && pass "Package $name" || fail "Package is '$(field "$deb" Package)'"
    [ "$(field "$deb" Version)" = "$version" ] && pass "$name: Version $version" || fail "$name: Version is '$(field "$deb" Version)'"
    [ "$(field "$deb" Architecture)" = "$arch" ] && pass "$name: Architecture $arch" \
        || fail "$name: Architecture is '$(field "$deb" Architecture)'"
    [ "$(field "$deb" Section)" = electronics ] && pass "$name: Section" || fail "$name: Section is '$(field "$deb" Section)'"
    field "$deb" Maintainer | grep -q '^[^<]\+ <[^@ ]\+@[^> ]\+>$' && pass "$name: Maintainer" \
        || fail "$name: Maintainer is '$(field "$deb" Maintainer)'"
    [ "$(field "$deb" Description | wc -l)" -ge 3 ] && pass "$name: short and long description" || fail "$name: Description too short"
done

# efusectl: what its programs link (Depends is computed from the binaries), nothing of
# the windows; it takes over the files and the conffile of the single package up to 1.2.x.
depends=$(field "$cli" Depends)
for lib in libc6 libqt6core6 libqt6serialport6 libmosquitto1 libprometheus-cpp-pull1.0; do
    echo "$depends" | grep -q "\\b$lib\\b" && pass "efusectl depends on $lib" || fail "efusectl's Depends lacks $lib: $depends"
done
[ -z "$(field "$cli" Recommends)" ] && pass "efusectl recommends nothing" || fail "efusectl recommends $(field "$cli" Recommends)"
[ "$(field "$cli" Replaces)" = "electronic-fuse (<< 1.3.0~)" ] && [ "$(field "$cli" Breaks)" = "electronic-fuse (<< 1.3.0~)" ] \
    && pass "efusectl replaces and breaks electronic-fuse (<< 1.3.0~)" \
    || fail "efusectl: Replaces '$(field "$cli" Replaces)', Breaks '$(field "$cli" Breaks)'"
# What apt would pull in for it, followed to the end: no Qt GUI, widgets, charts, SVG, OpenGL,
# X, font or font library.
gui_libs='^(libqt6(gui|widgets|svg|svgwidgets|charts|opengl|openglwidgets|printsupport|dbus)6|qt6-qpa-plugins|libgl1|libglx|libegl|libx11|libxcb|libxkb|libfontconfig|libfreetype|fonts-|libharfbuzz|libpng|libwayland)'
deps_named=$(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g' | grep . | sed "s/\$/:$arch/")
# shellcheck disable=SC2086
if apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
        $deps_named > "$tmp/closure" 2> "$tmp/closure.err"; then
    pulled=$(grep -v '^ ' "$tmp/closure" | sed 's/:.*//' | sort -u)
    bad=$(echo "$pulled" | grep -E "$gui_libs" || true)
    [ -z "$bad" ] && pass "efusectl pulls in no graphical library or font ($(echo "$pulled" | wc -l) packages in all)" \
        || fail "efusectl pulls in: $(echo $bad)"
else
    fail "apt-cache depends: $(cat "$tmp/closure.err")"
fi

# electronic-fuse: the windows, on top of efusectl of exactly its own version.
depends=$(field "$gui" Depends)
echo "$depends" | tr ',' '\n' | sed 's/^ //' | grep -qx "efusectl (= $version)" \
    && pass "electronic-fuse depends on efusectl (= $version)" || fail "electronic-fuse's Depends lacks efusectl (= $version): $depends"
# libqt6svg6 also brings the SVG plugins without which every picture would be blank.
for lib in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6svg6 libqt6charts6; do
    echo "$depends" | grep -q "\\b$lib\\b" && pass "electronic-fuse depends on $lib" || fail "electronic-fuse's Depends lacks $lib: $depends"
done
[ "$(field "$gui" Recommends)" = "fonts-wine, qt6-translations-l10n" ] && pass "electronic-fuse: Recommends" \
    || fail "electronic-fuse: Recommends is '$(field "$gui" Recommends)'"

# Contents: each file in its package. Both are unpacked into one tree for the checks after.
dpkg-deb -x "$cli" "$root"
dpkg-deb -x "$gui" "$root"
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's:^\./::; s: -> .*::'; }
contents "$cli" | sort > "$tmp/cli.files"
contents "$gui" | sort > "$tmp/gui.files"
has() {   # LIST FILE...
    list=$1; shift
    for f in "$@"; do grep -qx "$f" "$tmp/$list.files" && pass "$list: /$f" || fail "/$f is not in the $list package"; done
}
has cli usr/bin/efusectl usr/bin/fuse-simulator \
    usr/share/man/man1/efusectl.1.gz usr/share/man/man1/fuse-simulator.1.gz \
    usr/share/bash-completion/completions/efusectl \
    lib/systemd/system/electronic-fuse-serve.service etc/electronic-fuse/serve.conf \
    usr/share/doc/efusectl/copyright usr/share/doc/efusectl/changelog.gz \
    usr/share/electronic-fuse/prometheus/electronic-fuse.rules.yml \
    usr/share/electronic-fuse/grafana/electronic-fuse-dashboard.json
has gui usr/bin/electronic-fuse \
    usr/share/applications/$id.desktop usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/metainfo/$id.metainfo.xml usr/share/man/man1/electronic-fuse.1.gz \
    usr/share/doc/electronic-fuse/copyright usr/share/doc/electronic-fuse/changelog.gz
# Whatever the build installs is in exactly one of the two; the service's shared files
# (under /usr/share/electronic-fuse/) in efusectl.
DESTDIR=$tmp/installed cmake --install "$build" --prefix /usr > /dev/null
(cd "$tmp/installed" && find . ! -type d | sed 's:^\./::' | sort) > "$tmp/installed.files"
sort "$tmp/cli.files" "$tmp/gui.files" > "$tmp/packaged.files"
missing=$(comm -23 "$tmp/installed.files" "$tmp/packaged.files")
[ -z "$missing" ] && pass "every installed file is in a package ($(wc -l < "$tmp/installed.files") files)" \
    || fail "installed but in neither package: $(echo $missing)"
twice=$(uniq -d "$tmp/packaged.files")
[ -z "$twice" ] || fail "in both packages: $(echo $twice)"
if grep '^usr/share/electronic-fuse/' "$tmp/gui.files"; then fail "shared files of the service are in electronic-fuse"; fi
shared=$(grep -c '^usr/share/electronic-fuse/' "$tmp/cli.files" || true)
[ "$shared" = 0 ] || pass "efusectl: $shared file(s) under /usr/share/electronic-fuse/"
for f in usr/bin/electronic-fuse usr/bin/fuse-simulator usr/bin/efusectl; do
    [ -x "$root/$f" ] || fail "/$f is not executable"
done
# The programs are the package's processor's.
case $arch in
    amd64) machine='ELF 64-bit LSB .* x86-64' ;;
    arm64) machine='ELF 64-bit LSB .* ARM aarch64.* interpreter /lib/ld-linux-aarch64\.so\.1' ;;
    armhf) machine='ELF 32-bit LSB .* ARM, EABI5.* interpreter /lib/ld-linux-armhf\.so\.3' ;;
    *) machine=. ;;
esac
for f in usr/bin/electronic-fuse usr/bin/fuse-simulator usr/bin/efusectl; do
    file -b "$root/$f" | grep -q "$machine" && pass "/$f is an $arch program" || fail "/$f is $(file -b "$root/$f")"
done
# The service's configuration is a conffile of efusectl (an admin's edits survive an
# upgrade); the window package has none.
dpkg-deb -e "$cli" "$tmp/control"
grep -qx /etc/electronic-fuse/serve.conf "$tmp/control/conffiles" && pass "serve.conf is a conffile of efusectl" \
    || fail "serve.conf is not among efusectl's conffiles"
dpkg-deb -e "$gui" "$tmp/gui-control"
[ ! -e "$tmp/gui-control/conffiles" ] && pass "electronic-fuse has no conffile" || fail "electronic-fuse has conffiles: $(cat "$tmp/gui-control/conffiles")"
# The alert rules as installed load into Prometheus; the dashboard is JSON Grafana can import.
promtool check rules "$root/usr/share/electronic-fuse/prometheus/electronic-fuse.rules.yml" > /dev/null \
    && pass "promtool check rules on the installed rules" || fail "promtool rejects the installed rules"
/usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["panels"] and d["uid"]' \
    "$root/usr/share/electronic-fuse/grafana/electronic-fuse-dashboard.json" \
    && pass "the installed dashboard is JSON with panels" || fail "the installed dashboard is no dashboard"
# A cross build's programs run under qemu-user with the arm libraries installed beside the host's.
case $arch in
    arm64) emulator=qemu-aarch64 ;;
    armhf) emulator=qemu-arm ;;
    *) emulator= ;;
esac

# Each manual page points at the other two, and at nothing the packages do not install.
for page in electronic-fuse fuse-simulator efusectl; do
    text=$(zcat "$root/usr/share/man/man1/$page.1.gz")
    for other in electronic-fuse fuse-simulator efusectl; do
        [ $other = $page ] && continue
        echo "$text" | sed -n '/^\.SH SEE ALSO/,$p' | grep -q "^\.BR $other (1)" \
            && pass "$page(1) SEE ALSO $other(1)" || fail "$page(1) SEE ALSO lacks $other(1)"
    done
    echo "$text" | grep -q 'README' && fail "$page(1) points at a README the package does not install"
done
$emulator "$root/usr/bin/fuse-simulator" --help 2>&1 | grep -q 'README' && fail "fuse-simulator --help points at a README"
# The command line's old name is the kernel's FUSE control file system: no alias is left.
if find "$root" -name '*fusectl*' ! -name '*efusectl*' | grep -q .; then
    fail "the package still holds a fusectl: $(find "$root" -name '*fusectl*' ! -name '*efusectl*')"
else
    pass "no fusectl besides efusectl"
fi

# The menu entry starts the packaged binary and names the packaged icon.
desktop=$root/usr/share/applications/$id.desktop
validation=$(desktop-file-validate "$desktop" 2>&1)
if [ $? = 0 ] && [ -z "$validation" ]; then pass "desktop-file-validate, without a hint"; else fail "desktop-file-validate: $validation"; fi
grep -qx 'Categories=Science;Electronics;Engineering;' "$desktop" && pass "Categories" \
    || fail "the desktop entry's categories are $(grep '^Categories=' "$desktop")"
exec_bin=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_bin" ] && pass "Exec=$exec_bin is packaged" || fail "Exec=$exec_bin is not in /usr/bin"
grep -qx "Icon=$id" "$desktop" && pass "Icon=$id" || fail "the desktop entry does not name the icon $id"

# One id names the desktop entry, the icon and the metadata.
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" && pass "metainfo id $id" || fail "the metainfo id is not $id"
grep -q '<url type="homepage">https://' "$metainfo" && pass "metainfo home page" || fail "the metainfo names no home page"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" && pass "launchable $id.desktop" \
    || fail "the metainfo does not launch $id.desktop"
for bin in electronic-fuse fuse-simulator efusectl; do
    grep -q "<binary>$bin</binary>" "$metainfo" && pass "metainfo provides $bin" || fail "the metainfo does not provide $bin"
done

# A new version needs its entry in the changelog and a release in the metadata.
for package in efusectl electronic-fuse; do
    zcat "$root/usr/share/doc/$package/changelog.gz" | head -n 1 | grep -q "^electronic-fuse ($version) " \
        && pass "$package: changelog starts with $version" || fail "$package: the changelog does not start with version $version"
    cmp -s "$root/usr/share/doc/$package/copyright" "$src/packaging/copyright" \
        && pass "$package: copyright" || fail "$package: /usr/share/doc/$package/copyright is not packaging/copyright"
done
grep -q "<release version=\"$version\" date=\"[0-9-]\+\"" "$metainfo" && pass "metainfo release $version" \
    || fail "the metainfo has no dated release $version"

# One licence, GPL-3.0-or-later, in every place that states it: the copyright file (the
# program's stanza Files: *, pointing to Debian's copy of the text), the metadata, the
# LICENSE file at the root of the sources and the README.
copyright=$root/usr/share/doc/electronic-fuse/copyright
program_licence=$(awk '/^Files: \*$/ {f=1; next} /^Files:/ {f=0} f && /^License:/ {print $2; exit}' "$copyright")
[ "$program_licence" = GPL-3.0-or-later ] && pass "copyright: Files: * under GPL-3.0-or-later" \
    || fail "copyright: Files: * is under '$program_licence'"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" && pass "copyright points to common-licenses/GPL-3" \
    || fail "copyright does not point to /usr/share/common-licenses/GPL-3"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" && pass "metainfo project_license" \
    || fail "the metainfo's project_license is not GPL-3.0-or-later"
cmp -s "$src/LICENSE" /usr/share/common-licenses/GPL-3 && pass "LICENSE is the GPL version 3" \
    || fail "LICENSE is not the text of the GPL version 3"
grep -q 'GPL-3.0-or-later' "$src/README.md" && ! grep -qi 'proprietary' "$src/README.md" \
    && pass "README names GPL-3.0-or-later" || fail "README does not name GPL-3.0-or-later alone"
if grep -rqi 'proprietary' "$copyright" "$metainfo"; then fail "a proprietary licence is still named"; fi

# AppStream: the file on its own, then the installed tree (launchable desktop entry present).
if appstreamcli validate --no-net "$metainfo"; then
    pass "appstreamcli validate"; else fail "appstreamcli validate"; fi
if appstreamcli validate-tree --no-net "$root"; then
    pass "appstreamcli validate-tree"; else fail "appstreamcli validate-tree"; fi

# lintian: no errors and no warnings (info tags are listed, see README).
if lintian --fail-on error,warning --display-info "$cli" "$gui"; then
    pass "lintian: no errors or warnings"; else fail "lintian"; fi

# Pictures and translations are compiled-in resources; rcc stores their names in UTF-16BE.
hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -tx1 -v | tr -d ' \n'; }
od -An -tx1 -v "$root/usr/bin/electronic-fuse" | tr -d ' \n' > "$tmp/binary.hex"
names=$(sed -n 's:.*<file[^>]*>\(.*\)</file>.*:\1:p' "$src"/resources/*.qrc | sed 's:.*/::')
for name in $names electronicfuse_en.qm; do
    grep -q "$(hex "$name")" "$tmp/binary.hex" && pass "resource $name compiled in" \
        || fail "resource $name is not in the binary"
done

if [ -n "$emulator" ]; then
    echo "== the window tool is not started for $arch (tests/package/serve-on-arch.sh runs efusectl serve under $emulator)"
else
# The unpacked binary on Qt's offscreen platform, with a home of its own: it must still run
# after a few seconds, print nothing but Qt's plugin loads, and have loaded the SVG image
# plugin, which Qt only does once a picture has actually been opened.
mkdir -p "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
(cd "$tmp" && exec env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/home/.config" \
    XDG_DATA_HOME="$tmp/home/.local/share" QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES='qt.core.library.debug=true' \
    "$root/usr/bin/electronic-fuse" > "$tmp/stdout" 2> "$tmp/stderr") &
pid=$!
sleep 4
if kill -0 "$pid" 2>/dev/null; then
    pass "the unpacked binary is running after 4 s"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
else
    wait "$pid" 2>/dev/null && status=0 || status=$?
    fail "the unpacked binary ended early with status $status"
fi
if grep -v '^qt\.core\.library: .* loaded library$' "$tmp/stderr" "$tmp/stdout" > "$tmp/messages"; then
    fail "the unpacked binary printed:"; cat "$tmp/messages"
else
    pass "no warnings from the unpacked binary"
fi
grep -q 'imageformats/libqsvg\.so" loaded library' "$tmp/stderr" && pass "pictures opened (SVG plugin loaded)" \
    || fail "the unpacked binary opened no SVG picture"
fi

if [ "$failures" -ne 0 ]; then
    echo "== $failures check(s) failed"
    exit 1
fi
echo "== all package checks passed"
