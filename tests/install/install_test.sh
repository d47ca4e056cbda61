#!/usr/bin/env bash
# Installs a build below a temporary DESTDIR, checks what landed where, and uninstalls it again.
# Usage: install_test.sh BUILD_DIR PREFIX
# PREFIX is the build's own install prefix, so the install_manifest.txt that this install leaves
# in BUILD_DIR lists the same paths as a real install from there would.
set -euo pipefail
build=$1
prefix=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}
# Every file and symbolic link below the stage, relative to it, one a line, sorted.
staged_files() {
    (cd "$stage" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

DESTDIR="$stage" cmake --install "$build" >/dev/null
root="$stage$prefix"

expected=$(printf '%s\n' "${prefix#/}/bin/ostrevan" \
                         "${prefix#/}/share/applications/ostrevan.desktop" \
                         "${prefix#/}/share/man/man1/ostrevan.1" | LC_ALL=C sort)
actual=$(staged_files)
[ "$actual" = "$expected" ] || fail "installed files: expected
$expected
but got
$actual"

if [ -x "$root/bin/ostrevan" ]; then
    LC_ALL=C "$root/bin/ostrevan" --help | grep 'libinput' >/dev/null || fail "the installed ostrevan --help does not describe it"
fi

page=$root/share/man/man1/ostrevan.1
if [ -e "$page" ]; then
    if ! lint=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$lint" ]; then
        fail "mandoc -T lint: $lint"
    fi
fi

entry=$root/share/applications/ostrevan.desktop
if [ -e "$entry" ]; then
    if ! report=$(desktop-file-validate "$entry" 2>&1) || [ -n "$report" ]; then
        fail "desktop-file-validate: $report"
    fi
fi

DESTDIR="$stage" cmake --build "$build" --target uninstall >/dev/null
left=$(staged_files)
[ -z "$left" ] || fail "uninstall left behind: $left"

if [ "$failures" -ne 0 ]; then
    echo "install test: $failures failure(s)" >&2
    exit 1
fi
echo "install test: all checks passed"
