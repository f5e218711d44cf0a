# The program's version, from project() in CMakeLists.txt, and the main bar's caption, which the
# program makes of it (sourced).
quillmoor_version=$(sed -n 's/^project(quillmoor VERSION \([0-9.]*\).*/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt")
main_caption="Quillmoor $quillmoor_version"
