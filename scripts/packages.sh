# The Debian packages the build needs (sourced by the scripts).
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libgl-dev libvulkan-dev libxcb1-dev
                fonts-dejavu-core fonts-liberation libbenchmark-dev librsvg2-bin
                # The tests freeze the clock with it.
                libfaketime)
# What scripts/package.sh and scripts/check-package.sh need besides: dpkg-shlibdeps and file
# for CPack's dependency search, and the two validators.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream)
