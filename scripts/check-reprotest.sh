#!/usr/bin/env bash
# reprotest on the source package, by hand (two whole builds with their tests, a few minutes, so
# CI keeps to scripts/check-reproducible.sh): the second build varies the build path, the locale
# (and LANGUAGE), the time, the time zone, the umask, HOME, PATH, the environment, the number of
# CPUs and the kernel's name, and every .deb must be byte for byte the first build's. As root it
# also varies the file order (disorderfs, a FUSE mount); reprotest's own options, given after
# ours, change the list. Builds in a copy of the checkout under a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}" reprotest faketime locales
bash scripts/deps.sh --build-dep
# reprotest's second build runs under LC_ALL=et_EE.UTF-8 and LANGUAGE=et_EE:fr; a locale that
# is not there would quietly be C.
if ! locale -a | grep -qix 'et_EE.utf-\?8'; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" localedef -i et_EE -f UTF-8 et_EE.UTF-8
fi

variations=+environment,+build_path,+kernel,+num_cpus,+time,+home,+locales,+exec_path,+timezone,+umask
if [ "$(id -u)" -eq 0 ]; then
    bash scripts/deps.sh disorderfs
    variations=$variations,+fileordering
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/quillmoor
mkdir "$src"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
        if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
    done | tar --null -T - -cf - | tar -C "$src" -m -xf -

cd "$work"
# The first build on half the CPUs (reprotest's default is one), the second on more; each runs as
# many jobs as it has CPUs.
reprotest --variations="$variations" --min-cpus=$(( ($(nproc) + 1) / 2 )) "$@" \
    --build-command "dpkg-buildpackage -us -uc -b -Jauto" \
    --store-dir "$work/out" quillmoor '../*.deb' -- null
