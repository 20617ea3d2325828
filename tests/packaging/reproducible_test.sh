#!/usr/bin/env bash
# Builds the Debian package from the commit at the source's HEAD in a folder of another name, with another time zone
# and locale, and compares it byte for byte with the package of the build that runs the tests: two builds, made
# apart, of the same commit. Where that build cannot stand for the commit (the work tree has changes, the build took
# its time stamps from elsewhere than the commit, or it lies elsewhere than in a folder of the source), a first
# build of the commit is made the same way, in a folder of its own. (The umask stays: CPack gives the members of the .deb's outer archive the modes of its
# temporary files.)
# Each build of the commit holds only what the package needs (QUORVEL_PACKAGE_ONLY) and uses ccache where it is
# installed; the folders stay in WORK_DIR between runs, so that a later run finds its objects in the cache.
# usage: reproducible_test.sh SOURCE_DIR WORK_DIR PRODUCT_VERSION BUILD_DIR BUILD_EPOCH
#        exit 77 (skipped) outside a git checkout
set -euo pipefail
source=$1
work=$2
version=$3
build=$4
build_epoch=$5

commit=$(git -C "$source" rev-parse --verify -q HEAD) || { echo "SKIPPED: $source is not a git checkout"; exit 77; }
# The build takes ccache where it is installed. With a base folder ccache writes the paths below it as relative
# ones, so that one folder would be served another's objects and the comparison would prove nothing; without one,
# each folder has its own.
export CCACHE_BASEDIR=

# package FOLDER: a clone of the commit in WORK_DIR/FOLDER, configured, built and packed; the .deb's path.
package() {
  local tree=$work/$1
  rm -rf "$tree"
  git clone -q --shared --no-checkout "$source" "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  # The build's time stamps are the commit's, not a time the caller names.
  env -u SOURCE_DATE_EPOCH cmake -S "$tree" -B "$tree/build" -G Ninja -DQUORVEL_PACKAGE_ONLY=ON \
    >"$tree.log" 2>&1
  env -u SOURCE_DATE_EPOCH cmake --build "$tree/build" >>"$tree.log" 2>&1
  env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$tree/package" --config "$tree/build/CPackConfig.cmake" >>"$tree.log" 2>&1
  ls "$tree"/package/quorvel_"$version"_*.deb
}

# The tests' build is the commit's when the work tree holds nothing else and its time stamps are the commit's. It
# must also lie where the builds of the commit lie, in a folder of the source: moc includes each header by its path
# from the build folder, which the debugging information keeps and the build ID is computed over.
the_commits_build() {
  [ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] &&
    [ "$build_epoch" = "$(git -C "$source" log -1 --format=%ct "$commit")" ] &&
    [ "$(cd "$build/.." && pwd -P)" = "$(cd "$source" && pwd -P)" ]
}

mkdir -p "$work"
if the_commits_build; then
  rm -rf "$work/first" "$work/first-package"
  env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$work/first-package" --config "$build/CPackConfig.cmake" \
    >"$work/first.log" 2>&1 || { cat "$work/first.log"; exit 1; }
  first=$(ls "$work"/first-package/quorvel_"$version"_*.deb)
  echo "first: the package of the tests' build in $build"
else
  echo "first: a build of commit $commit of its own (the work tree has changes, or the tests' build has other time" \
    "stamps or lies elsewhere than in a folder of the source)"
  first=$(package first) || { cat "$work/first.log"; exit 1; }
fi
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
