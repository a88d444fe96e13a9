#!/usr/bin/env bash
# Set-up, build and start Kestrom (./dev.sh run), or set up, build and run
# the whole test suite (./dev.sh test), or the benchmarks (./dev.sh bench),
# or build the Debian package (./dev.sh package).
# Each installs what is missing first and is safe to run again.
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libsqlitecpp-dev libsqlite3-dev libsodium-dev
  unixodbc-dev libsqliteodbc qt6-svg-dev libgmime-3.0-dev ca-certificates
  libopendkim-dev libssl-dev libldap-dev
  qtkeychain-qt6-dev libsecret-1-0
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
)
test_packages=(
  googletest libgtest-dev
  odbc-postgresql postgresql-15
  inn2 openssl
  desktop-file-utils appstream lintian dpkg-dev
  python3-aiosmtpd dovecot-pop3d
  python3-ldap
  python3-dkim
  slapd
  gnome-keyring dbus-daemon
)
# The benchmarks send to a loopback SMTP server and time curl beside us,
# time the sqlite3 command line beside the export, and read a loopback
# directory beside ldapsearch.
bench_packages=(
  python3-aiosmtpd curl openssl sqlite3
  slapd ldap-utils
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' \
      || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # Keep package installs from starting services on this machine.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee /usr/sbin/policy-rc.d >/dev/null
    as_root chmod 755 /usr/sbin/policy-rc.d
  fi
  # slapd's post-install would build a directory of its own and ask for its
  # domain and password; the suite's directories bring their own configuration.
  if printf '%s\n' "${missing[@]}" | grep -qx slapd; then
    echo 'slapd slapd/no_configuration boolean true' | as_root debconf-set-selections
  fi
  # Other installs may hold the package lock for a while; wait for it.
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" ||
    finish_news_server_install
}

# inn2's post-install stops when the host name has no domain part; name one
# in its configuration and finish configuring what was unpacked.
finish_news_server_install() {
  local conf=/etc/news/inn.conf
  [ -f "$conf" ] || return 1
  if ! grep -Eq '^domain:[[:space:]]*[^[:space:]]' "$conf"; then
    as_root sed -i -E 's/^#?[[:space:]]*domain:.*$/domain: localdomain/' "$conf"
    grep -Eq '^domain:' "$conf" || echo 'domain: localdomain' | as_root tee -a "$conf" >/dev/null
  fi
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq -f --no-install-recommends
}

configure_and_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir"
}

case "${1:-}" in
  run)
    install_missing "${build_packages[@]}"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    exec build/release/app/kestrom
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug \
      -DKESTROM_TESTS=ON -DKESTROM_SANITIZE=ON -DKESTROM_WERROR=ON -DCMAKE_UNITY_BUILD=ON
    cd build/test
    exec ctest --output-on-failure --no-tests=error -j "$(nproc)"
    ;;
  package)
    install_missing "${build_packages[@]}" dpkg-dev
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd build/release && cpack -G DEB)
    ;;
  bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    for b in build/release/bench/*_bench; do "$b"; done
    ;;
  *)
    echo "usage: $0 run|test|bench|package" >&2
    exit 2
    ;;
esac
