#!/usr/bin/env bash
# Installs a build below a temporary DESTDIR, checks what landed where, and uninstalls it again;
# then does the same through `make install` and `make uninstall`, as a user would.
# Usage: install_test.sh BUILD_DIR PREFIX SOURCE_DIR
# PREFIX is the build's own install prefix, so the install_manifest.txt that this install leaves
# in BUILD_DIR lists the same paths as a real install from there would.
set -euo pipefail
build=$1
prefix=$2
source=$3
stage=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$stage" "$scratch"' EXIT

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

# `make install` from the checkout, in a build directory of its own, below a stage, with a
# prefix of this test's own: a fault in the uninstall then hits the stand-in for the real
# program at that prefix, not the machine's.
# The make of a `make test` must not lend its job server to this one.
unset MAKEFLAGS MFLAGS MAKELEVEL
make_in_checkout() {
    make -C "$source" BUILD_INSTALL="$scratch/build" PREFIX="$scratch/prefix" "$@" >>"$scratch/make.log" 2>&1
}
real_program=$scratch/prefix/bin/ostrevan
staged_program=$stage$scratch/prefix/bin/ostrevan
if ! make_in_checkout install DESTDIR="$stage"; then
    fail "make install failed: $(tail -n 20 "$scratch/make.log")"
elif [ ! -x "$staged_program" ]; then
    fail "make install did not install $staged_program"
else
    # A stripped program has no symbol table left.
    if readelf -S "$staged_program" | grep -q '\.symtab'; then
        fail "make install installed an unstripped program"
    fi
    mkdir -p "${real_program%/*}"
    echo "the real program" >"$real_program"

    # Another DESTDIR than the install's is refused, and nothing is removed.
    if make_in_checkout uninstall DESTDIR="$scratch/elsewhere"; then
        fail "make uninstall accepted a DESTDIR other than the install's"
    fi
    [ -x "$staged_program" ] || fail "the refused make uninstall removed the staged program"

    # Without DESTDIR it removes the staged files, below the DESTDIR that the install used.
    make_in_checkout uninstall || fail "make uninstall failed: $(tail -n 20 "$scratch/make.log")"
    left=$(staged_files)
    [ -z "$left" ] || fail "make uninstall without DESTDIR left the staged files: $left"
    [ -f "$real_program" ] || fail "make uninstall without DESTDIR removed $real_program instead of the staged one"
fi

if [ "$failures" -ne 0 ]; then
    echo "install test: $failures failure(s)" >&2
    exit 1
fi
echo "install test: all checks passed"
