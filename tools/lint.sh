#!/usr/bin/env bash
# Static analysis of src/: the layers of its libraries (tools/check-layers.sh), clang-tidy (checks in
# .clang-tidy) and cppcheck (options below; a rare false positive is silenced in place with
# "// cppcheck-suppress ID" and the reason). Also checks that every tracked C++ file is formatted as
# .clang-format says (`make format` applies it) and runs shellcheck (options in .shellcheckrc) over every
# tracked shell script.
# Usage: tools/lint.sh BUILD_DIR [JOBS]. BUILD_DIR must be configured and built (moc output, and
# compile_commands.json). Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/lint.sh BUILD_DIR [JOBS]}" && pwd)
jobs=${2:-$(nproc)}
lint_dir="$build/lint"
mkdir -p "$lint_dir"

# The build uses GCC; clang rejects GCC-only options, so the compile database given to the tools drops
# them.
sed -e 's/ -fvect-cost-model=dynamic//g' "$build/compile_commands.json" >"$lint_dir/compile_commands.json"

status=0

echo "layers: src/"
# Includes point down the layers of libraries, to libraries linked, and never round in a circle.
"$root/tools/check-layers.sh" "$root/src" || status=1

cd "$root"
echo "clang-format: every C++ file"
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  status=1
  echo "clang-format: files above differ from .clang-format (make format applies it)"
fi

echo "shellcheck: every shell script"
# Scripts by name or by their first line (.ci/run has no extension); sourced files follow from them.
mapfile -t scripts < <({
  git ls-files '*.sh'
  git ls-files -z | xargs -0 grep -IlE '^#!.*\b(ba|da)?sh\b' --
} | sort -u)
if ! shellcheck -f gcc "${scripts[@]}"; then
  status=1
fi

echo "clang-tidy: src/"
# Our sources only; moc output lives under the build tree and is not checked.
if ! run-clang-tidy -quiet -j "$jobs" -p "$lint_dir" "^$root/src/" >"$lint_dir/clang-tidy.log" 2>&1; then
  status=1
fi
# run-clang-tidy prints each file's command line; show the findings only.
sed -e "s/\x1b\[[0-9;]*m//g" "$lint_dir/clang-tidy.log" | grep -E ": (warning|error): " | sort -u || true
[[ $status -ne 0 ]] && echo "clang-tidy: findings above (full log: $lint_dir/clang-tidy.log)"

echo "cppcheck: src/"
# Our sources without the system headers: --library=qt tells cppcheck what Qt's macros and types mean,
# which is faster and more robust than parsing Qt itself. The definitions are those of the build.
if ! cppcheck --quiet --error-exitcode=1 --inline-suppr \
  --enable=warning,performance,portability --std=c++20 --library=qt \
  -I "$root/src" -DSORVANE_APP_ID='"io.sorvane.Sorvane"' -DSORVANE_VERSION='"0.1.0"' -DSORVANE_HAVE_JOURNAL \
  --template='{file}:{line}: {severity}: {message} [{id}]' -j "$jobs" "$root/src"; then
  status=1
fi

exit $status
