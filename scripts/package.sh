#!/usr/bin/env bash
# Builds the Debian package build-package/quillmoor_<version>_<arch>.deb with CPack, from a
# Release build of its own. dpkg-shlibdeps works out the package's dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

rm -f build-package/quillmoor_*.deb
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUILLMOOR_BUILD_TESTS=OFF -DQUILLMOOR_BUILD_BENCH=OFF -DQUILLMOOR_BUILD_FUZZ=OFF >/dev/null
cmake --build build-package
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/quillmoor_*.deb
