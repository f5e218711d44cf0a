# The Debian packages the build needs (sourced by the scripts).
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libgl-dev libvulkan-dev libxcb1-dev
                fonts-dejavu-core fonts-liberation libbenchmark-dev librsvg2-bin)
# What scripts/package.sh and scripts/check-package.sh need besides: dpkg-shlibdeps and file
# for CPack's dependency search, and the two validators.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream)
# What scripts/e2e.sh needs: an X server, a window manager and X tools to drive the program, and
# the accessibility bus (at-spi) with its Python bindings to read it as a screen reader does.
E2E_PACKAGES=(xvfb openbox xdotool x11-utils x11-apps dbus at-spi2-core python3-pyatspi)
