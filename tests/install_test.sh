#!/bin/sh
# Installs the build into a temporary prefix and runs the installed tools on
# the bundled examples: usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for page in keysearch stackgen; do
  test -s "$prefix/share/man/man1/$page.1.gz"
done
"$prefix/bin/keysearch" < "$source/examples/keysearch.in" > "$prefix/keysearch.out"
diff -u "$source/examples/keysearch.out" "$prefix/keysearch.out"
"$prefix/bin/stackgen" < "$source/examples/stackgen.in" > "$prefix/stackgen.out"
diff -u "$source/examples/stackgen.out" "$prefix/stackgen.out"
version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
test "$("$prefix/bin/keysearch" --version)" = "keysearch $version"
test "$("$prefix/bin/stackgen" --version)" = "stackgen $version"
echo "installed tools ran the examples"
