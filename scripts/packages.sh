# The Debian packages the build needs (sourced by the scripts). The package build's own list is
# Build-Depends in debian/control.
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libgl-dev libvulkan-dev libxcb1-dev
                fonts-dejavu-core fonts-liberation libbenchmark-dev librsvg2-bin
                # The tests freeze the clock with libfaketime; bindfs gives them a FUSE mount, which
                # has no O_TMPFILE, for the command line's temporary files; zsh and fish run the
                # completions of those shells.
                libfaketime bindfs zsh fish)
# dpkg-buildpackage and dpkg-checkbuilddeps, for scripts/package.sh.
PACKAGE_PACKAGES=(dpkg-dev)
# What scripts/check-package.sh runs: lintian (which formats the manual pages with man-db's man),
# hardening-check from devscripts, appstreamcli and desktop-file-validate.
CHECK_PACKAGES=(lintian man-db devscripts appstream desktop-file-utils)
# What scripts/e2e.sh needs: an X server, a window manager and X tools to drive the program, and
# the accessibility bus (at-spi) with its Python bindings to read it as a screen reader does.
E2E_PACKAGES=(xvfb openbox xdotool x11-utils x11-apps dbus at-spi2-core python3-pyatspi)
