#!/usr/bin/env bash
# Builds the Debian package twice from the commit at the source's HEAD, in two folders of different names, one after
# the other, with another time zone and locale the second time, and compares the two files byte for byte. (The
# umask stays: CPack gives the members of the .deb's outer archive the modes of its temporary files.)
# Each build holds only what the package needs (QUORVEL_PACKAGE_ONLY) and uses ccache where it is installed; the
# folders stay in WORK_DIR between runs, so that a later run finds its objects in the cache.
# usage: reproducible_test.sh SOURCE_DIR WORK_DIR PRODUCT_VERSION      exit 77 (skipped) outside a git checkout
set -euo pipefail
source=$1
work=$2
version=$3

commit=$(git -C "$source" rev-parse --verify -q HEAD) || { echo "SKIPPED: $source is not a git checkout"; exit 77; }
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # With a base folder ccache writes the paths below it as relative ones, so that the second folder would be
  # served the first one's objects and the comparison would prove nothing; without one, each folder has its own.
  export CCACHE_BASEDIR=
fi

# package FOLDER: a clone of the commit in WORK_DIR/FOLDER, configured, built and packed; the .deb's path.
package() {
  local tree=$work/$1
  rm -rf "$tree"
  git clone -q --shared --no-checkout "$source" "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  # The build's time stamps are the commit's, not a time the caller names.
  env -u SOURCE_DATE_EPOCH cmake -S "$tree" -B "$tree/build" -G Ninja -DQUORVEL_PACKAGE_ONLY=ON "${launcher[@]}" \
    >"$tree.log" 2>&1
  env -u SOURCE_DATE_EPOCH cmake --build "$tree/build" >>"$tree.log" 2>&1
  env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$tree/package" --config "$tree/build/CPackConfig.cmake" >>"$tree.log" 2>&1
  ls "$tree"/package/quorvel_"$version"_*.deb
}

mkdir -p "$work"
first=$(package first) || { cat "$work/first.log"; exit 1; }
second=$(TZ=Asia/Shanghai LC_ALL=C.UTF-8 package second-build-folder) ||
  { cat "$work/second-build-folder.log"; exit 1; }

if cmp "$first" "$second"; then
  echo "the same commit makes the same package: $(sha256sum <"$first")"
  exit 0
fi
# Where they differ: the archives' members, then the files that differ.
for deb in "$first" "$second"; do
  echo "--- $deb"
  ar tv "$deb"
  dpkg-deb -c "$deb" >"$deb.contents"
  mkdir -p "$deb.root" "$deb.control"
  dpkg-deb -x "$deb" "$deb.root"
  dpkg-deb -e "$deb" "$deb.control"
done
diff "$first.contents" "$second.contents" || true
diff -r "$first.control" "$second.control" || true
diff -rq "$first.root" "$second.root" || true
echo "FAIL: two builds of commit $commit differ"
exit 1
