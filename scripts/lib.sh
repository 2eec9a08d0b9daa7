# Shared by the scripts: where things are, and the Wine server's life.
# Sourced, not run.

DL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DL_BUILD_DIR=${DL_BUILD_DIR:-$DL_ROOT/build}
export WINEPREFIX=${WINEPREFIX:-$DL_BUILD_DIR/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

dl_log() { printf '[%s] %s\n' "$(basename "$0")" "$*"; }

# Configures (once) and builds everything in DL_BUILD_DIR, warnings as
# errors. Every script builds with these same settings, so running one after
# another rebuilds nothing.
dl_build() {
  cmake -S "$DL_ROOT" -B "$DL_BUILD_DIR" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$DL_ROOT/cmake/i686-mingw-posix.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDL_WERROR=ON -DDL_WINEPREFIX="$WINEPREFIX" >/dev/null
  cmake --build "$DL_BUILD_DIR" -j "$(nproc)"
}

# A persistent wineserver, and the prefix's own services started once, all
# detached from our output: a service that a test process started would
# otherwise inherit the test's pipes and keep the caller waiting.
# The server is started in the foreground (it detaches once it listens), so
# the first program does not race it with a server of its own, which left the
# prefix without its desktop process. A server already running is kept.
dl_start_wine() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine wineboot </dev/null >/dev/null 2>&1 || true
}

dl_stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
