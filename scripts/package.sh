#!/usr/bin/env bash
# Makes the Debian package of kivpm (installing missing Debian packages
# first) in build-package/, configured for the prefix /usr and without the
# tests, and prints its name:
#   scripts/package.sh          -> build-package/kivpm_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DBUILD_TESTING=OFF -DKIVPM_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/kivpm_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/kivpm_*.deb
