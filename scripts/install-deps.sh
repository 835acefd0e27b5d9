#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Quillon needs.
# Safe to run again; needs root (or sudo).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build pkg-config git ca-certificates \
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev qt6-qpa-plugins \
    libsqlite3-dev sqlite3 unixodbc unixodbc-dev libsqliteodbc odbc-postgresql \
    libspdlog-dev libfmt-dev libsodium-dev libsecret-1-dev libglib2.0-dev \
    libgsf-1-dev libqscintilla2-qt6-dev \
    googletest libgtest-dev libgmock-dev \
    libbenchmark-dev libpq-dev \
    postgresql postgresql-client \
    poppler-utils libxml2-utils xvfb x11-utils \
    python3-xlrd python3-pyodbc \
    zlib1g-dev fonts-liberation fonts-dejavu-core fonts-droid-fallback fonts-urw-base35 xdg-utils
