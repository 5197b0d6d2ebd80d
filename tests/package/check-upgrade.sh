#!/bin/sh
# An installed 1.2.2 (one package, electronic-fuse, holding everything) with an edited
# /etc/electronic-fuse/serve.conf upgraded with apt to the two packages of this build: no
# conflict and no question, the edit kept, the conffile now efusectl's; purging electronic-fuse
# leaves it, purging efusectl removes it. 1.2.2 is a stand-in made here with dpkg-deb from
# fixture-1.2.2/: the same name, version, control fields, file list and conffile (its
# serve.conf is 1.2.2's), placeholders for the programs. Installs packages: needs root, and
# leaves a machine alone that has either package installed already.
# Usage: tests/package/check-upgrade.sh [build dir]
set -eu

build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/fixture-1.2.2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
conf=/etc/electronic-fuse/serve.conf

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the upgrade from 1.2.2 installs packages and needs root"; exit 0
fi
for p in electronic-fuse efusectl; do
    if dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q 'installed\|config-files\|unpacked'; then
        echo "SKIP: $p is installed on this machine; the upgrade test leaves it alone"; exit 0
    fi
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }
tmp=$(mktemp -d)
chmod 755 "$tmp"   # apt reads the local packages as its own user
# Through apt, which waits while another apt or dpkg holds the lock.
apt() { env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600 "$@" < /dev/null; }
purge() {   # PACKAGE...
    for p in "$@"; do
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv 'not-installed'; then
            apt purge "$p" > "$tmp/purge.log" 2>&1 || cat "$tmp/purge.log"
        fi
    done
}
cleanup() { purge electronic-fuse efusectl; rm -rf "$tmp"; }
trap cleanup EXIT INT TERM

# The 1.2.2 package.
old=$tmp/old
mkdir -p "$old/DEBIAN" "$old/etc/electronic-fuse"
sed "s/@ARCH@/$arch/" "$fixture/control" > "$old/DEBIAN/control"
echo $conf > "$old/DEBIAN/conffiles"
cp "$fixture/serve.conf" "$old$conf"
while read -r f; do
    mkdir -p "$old/$(dirname "$f")"
    printf '#!/bin/sh\necho "placeholder of electronic-fuse 1.2.2"\n' > "$old/$f"
done < "$fixture/files"
chmod 755 "$old/usr/bin/"*
dpkg-deb --root-owner-group -Zgzip --build "$old" "$tmp/electronic-fuse_1.2.2_$arch.deb" > /dev/null
apt install "$tmp/electronic-fuse_1.2.2_$arch.deb" > "$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
[ "$(dpkg-query -W -f='${Version}' electronic-fuse)" = 1.2.2 ] && pass "1.2.2 installed" || fail "1.2.2 is not installed"

# The admin's edit.
printf 'mqtt mqtt://broker.plant\nmodule K1=COM3\n' >> $conf
edited=$(cat $conf)

# The upgrade, as apt does it, with nobody to answer a question: without --force-conf*,
# dpkg's question about the conffile would end it. Only when this version ships a changed
# serve.conf is asking right, and the admin's version is kept as an unattended upgrade does.
if cmp -s "$fixture/serve.conf" "$(dirname "$0")/../../packaging/serve.conf"; then
    keep=
else
    keep="-o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold"
fi
cp "$build/efusectl_${version}_$arch.deb" "$build/electronic-fuse_${version}_$arch.deb" "$tmp/"
# shellcheck disable=SC2086
if apt install --no-install-recommends $keep \
        "$tmp/efusectl_${version}_$arch.deb" "$tmp/electronic-fuse_${version}_$arch.deb" > "$tmp/upgrade.log" 2>&1; then
    pass "apt upgraded 1.2.2 to efusectl and electronic-fuse $version"
else
    fail "apt could not upgrade:"; tail -n 25 "$tmp/upgrade.log"
fi
for p in efusectl electronic-fuse; do
    [ "$(dpkg-query -W -f='${Status} ${Version}' $p 2>/dev/null)" = "install ok installed $version" ] \
        && pass "$p $version installed" || fail "$p: $(dpkg-query -W -f='${Status} ${Version}' $p 2>&1)"
done
leftovers=$(ls /etc/electronic-fuse/ | grep -v '^serve\.conf$' || true)
if [ -z "$keep" ]; then
    # The same file shipped: nothing to ask, nothing set beside it.
    if grep -qi 'conffile\|Configuration file' "$tmp/upgrade.log"; then fail "dpkg spoke of the conffile:"; grep -i -A3 'conffile\|Configuration file' "$tmp/upgrade.log"; fi
    [ -z "$leftovers" ] && pass "no serve.conf.dpkg-* beside it" || fail "beside serve.conf: $leftovers"
else
    # A changed file shipped: the admin's is kept and the new one set beside it, as an
    # unattended upgrade does, without a question.
    grep -q 'Keeping old config file as default' "$tmp/upgrade.log" && pass "dpkg kept the admin's serve.conf" \
        || { fail "dpkg did not say it kept serve.conf:"; tail -n 25 "$tmp/upgrade.log"; }
    [ "$leftovers" = serve.conf.dpkg-dist ] && cmp -s /etc/electronic-fuse/serve.conf.dpkg-dist "$(dirname "$0")/../../packaging/serve.conf" \
        && pass "the shipped serve.conf beside it as serve.conf.dpkg-dist" || fail "beside serve.conf: $leftovers"
fi
[ "$(cat $conf)" = "$edited" ] && pass "the edited serve.conf is kept" || fail "serve.conf changed: $(cat $conf)"
[ "$(dpkg-query -S $conf 2>/dev/null)" = "efusectl: $conf" ] && pass "serve.conf belongs to efusectl" \
    || fail "serve.conf belongs to: $(dpkg-query -S $conf 2>&1)"
dpkg-query -W -f='${Conffiles}\n' efusectl | grep -q "^ $conf [0-9a-f]\{32\}$" && pass "a conffile of efusectl, with the shipped file's hash" \
    || fail "efusectl's conffiles: $(dpkg-query -W -f='${Conffiles}' efusectl)"
# dpkg keeps what the old package listed as an obsolete entry of electronic-fuse; it
# removes nothing that another package owns (purge below).
if dpkg-query -W -f='${Conffiles}\n' electronic-fuse | grep "$conf" | grep -qv ' obsolete$'; then
    fail "electronic-fuse still holds it: $(dpkg-query -W -f='${Conffiles}' electronic-fuse)"
else
    pass "electronic-fuse no longer holds serve.conf"
fi
audit=$(dpkg --audit 2>&1 || true)
[ -z "$audit" ] && pass "dpkg --audit is clean" || fail "dpkg --audit: $audit"
if [ "$(dpkg-deb -f "$tmp/efusectl_${version}_$arch.deb" Architecture)" = "$arch" ]; then
    /usr/bin/efusectl --version | grep -q "$version" && pass "/usr/bin/efusectl is $version" \
        || fail "/usr/bin/efusectl --version: $(/usr/bin/efusectl --version 2>&1)"
fi

# The windows go, the service's configuration stays; with efusectl it goes too.
purge electronic-fuse
[ "$(cat $conf 2>/dev/null)" = "$edited" ] && pass "purging electronic-fuse leaves the edited serve.conf" \
    || fail "after purging electronic-fuse serve.conf is: $(cat $conf 2>&1)"
purge efusectl
[ ! -e $conf ] && [ ! -e /etc/electronic-fuse ] && pass "purging efusectl removes serve.conf and its folder" \
    || fail "after purging efusectl: $(ls -la /etc/electronic-fuse 2>&1)"

if [ "$failures" -ne 0 ]; then
    echo "== $failures upgrade check(s) failed"
    exit 1
fi
echo "== the upgrade from 1.2.2 passed"
