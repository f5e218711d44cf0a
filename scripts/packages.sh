# The Debian packages the build needs (sourced by the scripts).
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libgl-dev libvulkan-dev
                fonts-dejavu-core fonts-liberation libbenchmark-dev librsvg2-bin)
