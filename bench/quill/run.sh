#!/bin/sh
# The editor's in-process benchmarks. The side-by-side comparison with vim,
# nano and emacs takes minutes and the peers installed:
#   python3 bench/quill/compare_editors.py BUILD/bin/quill
set -eu
build="${1:-build}"
"$build/bin/quill_search_bench"
"$build/bin/quill_screen_bytes"
