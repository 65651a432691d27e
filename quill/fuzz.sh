#!/bin/sh
# Fuzzes the editor's start-up and macro file reader for $1 seconds
# (default 60), starting from the seeds in quill/fuzz_seeds.
exec sh "$(dirname "$0")/../cmake/fuzz.sh" quill_fuzz_startup quill/fuzz_seeds "${1:-60}"
