#!/usr/bin/env bash
# Runs a throw-away PostgreSQL 15 server for the tests:
#
#   pg-test-server.sh start|stop|restart|status DIR
#
# The first start creates a cluster in DIR/data (initdb). The server listens on no TCP address, only
# on a Unix socket in DIR itself (DIR/.s.PGSQL.<port>), and asks every client for a password
# (scram-sha-256), so that a wrong password really fails. The test user is the cluster's superuser.
#
# Settings come from the environment, with the same defaults that scripts/test.sh exports:
#   QUILLON_TEST_PG_PORT      port number, which names the socket file     (default 54329)
#   QUILLON_TEST_PG_USER      the test user                                (default quillon)
#   QUILLON_TEST_PG_PASSWORD  its password                                 (default quillon-test)
#   QUILLON_TEST_PG_BIN       folder of initdb, pg_ctl and postgres    (default /usr/lib/postgresql/15/bin)
#
# PostgreSQL refuses to run as root. Run as root (as CI does), the script hands DIR to the
# "postgres" user and runs the server tools as that user; otherwise it runs them directly.
# "stop" ends the sessions at once (fast shutdown), as a server that goes away would.
set -euo pipefail

usage() {
    echo "usage: $0 start|stop|restart|status DIR" >&2
    exit 2
}

[ $# -eq 2 ] || usage
action=$1
dir=$2
case $action in
start | stop | restart | status) ;;
*) usage ;;
esac
port=${QUILLON_TEST_PG_PORT:-54329}
user=${QUILLON_TEST_PG_USER:-quillon}
password=${QUILLON_TEST_PG_PASSWORD:-quillon-test}
bin=${QUILLON_TEST_PG_BIN:-/usr/lib/postgresql/15/bin}

case $action in
start | restart) mkdir -p "$dir" ;;
*) [ -d "$dir" ] || { [ "$action" = stop ] && exit 0 || exit 1; } ;;
esac
dir=$(cd "$dir" && pwd)
data=$dir/data
log=$dir/server.log

as_server_user() {
    # The tools change into the current folder, which the server user may not be allowed to enter.
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$dir" && runuser -u postgres -- "$@")
    else
        (cd "$dir" && "$@")
    fi
}

init_cluster() {
    [ -f "$data/PG_VERSION" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
    fi
    chmod 0700 "$dir"
    local pwfile=$dir/pwfile
    (umask 077 && printf '%s\n' "$password" >"$pwfile")
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$pwfile"
    fi
    as_server_user "$bin/initdb" --pgdata="$data" --username="$user" --pwfile="$pwfile" \
        --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    rm -f "$pwfile"
    # Appended settings win over initdb's defaults. Small and fast: a test server, not a product one.
    cat >>"$data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0777
port = $port
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 16MB
max_connections = 40
log_min_messages = warning
EOF
}

is_running() {
    as_server_user "$bin/pg_ctl" --pgdata="$data" status >/dev/null 2>&1
}

start() {
    init_cluster
    is_running && return 0
    as_server_user "$bin/pg_ctl" --pgdata="$data" --log="$log" --wait --timeout=60 start >/dev/null || {
        cat "$log" >&2
        exit 1
    }
}

stop() {
    [ -f "$data/PG_VERSION" ] || return 0
    is_running || return 0
    as_server_user "$bin/pg_ctl" --pgdata="$data" --mode=fast --wait --timeout=60 stop >/dev/null
}

case $action in
start) start ;;
stop) stop ;;
restart)
    stop
    start
    ;;
status) is_running ;;
*) usage ;;
esac
