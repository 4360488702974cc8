#!/usr/bin/env bash
# Installs the Debian packages the project needs.
#
#   bash scripts/install-deps.sh           everything: building, testing, fuzzing, benchmarks
#                                          and the package check
#   bash scripts/install-deps.sh --run     only what building and running the program needs
#                                          (scripts/run.sh: no tests, no benchmarks)
#   --sudo                                 not root: install through sudo (it asks for the
#                                          password) instead of printing the command
#
# Nothing is installed when every package is there. As root it runs apt-get; otherwise, without
# --sudo, it prints the exact command and stops.
set -euo pipefail

RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-charts-dev qt6-serialport-dev libgl-dev
    qt6-translations-l10n libqt6sql6-sqlite libsqlite3-dev
    libxlsxwriter-dev
    libpq-dev qtkeychain-qt6-dev            # the team server: its client and the secret store
    fonts-wqy-microhei
)
DEV_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    python3 python3-openpyxl poppler-utils
    desktop-file-utils appstream lintian shared-mime-info libglib2.0-bin dpkg-dev
    sqlite3                                 # the library benchmarks compare with its shell
    g++-mingw-w64-x86-64-posix wine wine64 googletest
    postgresql-15 openssl                   # the team server's tests start a throwaway server with TLS
)

only_run=false
use_sudo=false
for arg in "$@"; do
    case $arg in
    --run) only_run=true ;;
    --sudo) use_sudo=true ;;
    *)
        echo "install-deps: unknown option $arg (use --run, --sudo)" >&2
        exit 2
        ;;
    esac
done
PACKAGES=("${RUN_PACKAGES[@]}")
if ! $only_run; then PACKAGES+=("${DEV_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! $use_sudo || ! command -v sudo >/dev/null; then
        echo "install-deps: these packages are missing: ${missing[*]}" >&2
        echo "install-deps: run as root:  apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "install-deps: installing ${missing[*]} (sudo asks for your password)" >&2
    as_root=(sudo)
fi

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
