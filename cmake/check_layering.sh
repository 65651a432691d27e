#!/bin/sh
# Fails when code outside dos/ includes an operating-system header, or when a
# public header of dos/ does: the host layer is the only way to the system.
cd "$1" || exit 2
posix='<(unistd|fcntl|termios|signal|dirent|spawn|poll|pwd|grp|dlfcn|sys/[a-z_]+)\.h>|<csignal>'
bad=$(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*$posix" \
        --include='*.h' --include='*.cc' --include='*.cpp' \
        --exclude-dir='build*' --exclude-dir='.git' . |
      grep -vE '^\./dos/[^/]+\.cc$')
if [ -n "$bad" ]; then
  echo "operating-system headers outside the host layer:"
  echo "$bad"
  exit 1
fi
