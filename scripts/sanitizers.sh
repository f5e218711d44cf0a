# The sanitizers' options for every sanitized run, the tests' and the fuzz targets' (sourced).
# Leak detection stays on: the GUI tests run clean with it on the offscreen platform.
export ASAN_OPTIONS="halt_on_error=1:print_stacktrace=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
