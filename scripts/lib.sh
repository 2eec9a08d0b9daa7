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

# Creates the Wine prefix $1 for the architecture $2 (win32, or win64 for a
# 64-bit Windows that runs the 32-bit programs through WoW64), with the null
# graphics driver, so windows, dialogs and message boxes work without a
# display. A prefix already made is kept.
dl_make_prefix() {
  local prefix=$1 arch=$2
  if [ ! -f "$prefix/system.reg" ]; then
    dl_log "creating the Wine prefix $prefix ($arch)"
    mkdir -p "$prefix"
    WINEPREFIX=$prefix WINEARCH=$arch wineboot -i </dev/null >/dev/null 2>&1
    WINEPREFIX=$prefix WINEARCH=$arch wineserver -w
  fi
  if ! grep -q '"Graphics"="null"' "$prefix/user.reg" 2>/dev/null; then
    WINEPREFIX=$prefix WINEARCH=$arch wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics \
      /d null /f </dev/null >/dev/null 2>&1
    WINEPREFIX=$prefix WINEARCH=$arch wineserver -w
  fi
}

# The lanes of scripts/test: the tests that touch paths and names run again
# with the ANSI code page 932 (a double-byte one), and on 64-bit Windows.
DL_DBCS_LOCALE=ja_JP.UTF-8
DL_WOW64_PREFIX=${DL_WOW64_PREFIX:-$DL_BUILD_DIR/wineprefix-wow64}

# The project's one version, as project(... VERSION) in CMakeLists.txt sets it.
dl_version() {
  sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' "$DL_ROOT/CMakeLists.txt"
}

# What every script does with a word it does not take: one line and exit
# code 2, before any set-up or build.
dl_usage_error() {
  printf '%s: %s (%s --help tells the usage)\n' "$(basename "$0")" "$1" "$(basename "$0")" >&2
  exit 2
}
