#!/usr/bin/env bash
# The show's libraries (the show and the file layer it reads through) hold no writable object at namespace scope:
# the show's state lives in the Show each entry point makes for a run. Allowed are only what a platform needs or a test injects, named here and in the README's
# code section. The check first runs on a small object with such objects of every kind, so that it is known to
# see them.
BIN=$1
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The signal flag of a close request, the unfinished files a signal handler removes, standard output's failure
# (a fact of the process), the loaders' injected allocation failure.
allowed="closeRequested pendingPath pendingUsed standardOutputWriteFailed allocationsUntilFailure"

# writable FILE: the writable objects of an object file or archive, by their last name, one a line. Constant
# tables the loader relocates (.data.rel.ro) are read-only once loaded; the unwinder's DW.ref words and
# AddressSanitizer's marks of each global (__odr_asan.NAME) are the compiler's.
writable() {
  objdump -t "$1" |
    sed -nE 's/^[0-9a-f]+ +[lgwu!] +[^.]* (\.(data|bss|tdata|tbss)[^ ]*)[[:space:]]+[0-9a-f]+ +(.*)$/\1 \3/p' |
    grep -v '^\.data\.rel\.ro' | awk '{ print $2 }' | grep -v -e '^DW\.ref\.' -e '^__odr_asan\.' -e '^\.' | grep -v '^_ZGV' | c++filt |
    sed -E 's/.*:://' | sort -u
}

cat >"$work/probe.cpp" <<'CPP'
namespace { int hidden = 1; }  // written, so not folded away
int visible;
const int constant = 3;
const char* const table[] = {"a"};
thread_local int perThread;
int touch() { static int counted; return ++counted + ++hidden + perThread + constant + (table[0] != nullptr); }
CPP
g++ -std=c++20 -O2 -c "$work/probe.cpp" -o "$work/probe.o"
found=$(writable "$work/probe.o" | tr '\n' ' ')
[ "$found" = "counted hidden perThread visible " ] || fail "the check sees [$found] in its probe"

for library in liblantern-core.a liblantern-files.a; do
  [ -f "$BIN/$library" ] || fail "no $BIN/$library"
  for name in $(writable "$BIN/$library"); do
    case " $allowed " in
    *" $name "*) ;;
    *) fail "$library holds a writable object at namespace scope: $name" ;;
    esac
  done
done
echo "no writable object at namespace scope beyond: $allowed"
