#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on loopback for the tests and prints the admin URL.
# Usage: eval "$(scripts/start-test-postgres.sh)"   (exports PRAXO_TEST_PG_URL)
# The tests run it without flushing (fsync=off); PRAXO_PG_FSYNC=on starts one that flushes as a practice's
# server does, for the benchmarks (with its own PRAXO_PG_PORT).
set -euo pipefail
port=${PRAXO_PG_PORT:-55432}
dir=${PRAXO_PG_DIR:-/tmp/praxo-test-pg-$port}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_pg() {
    # From / so that the postgres user is not refused the caller's working folder.
    if [ "$(id -u)" = 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

if ! as_pg "$bin/pg_ctl" -D "$dir" status >/dev/null 2>&1; then
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
    as_pg "$bin/initdb" -D "$dir" -U praxo --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
    # TLS with a throw-away authority, so that the tests can check encrypted and verified connections; the
    # certificate names this computer as well as the loopback.
    ssl=""
    if command -v openssl >/dev/null; then
        openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Praxo test authority" \
            -keyout "$dir/ca.key" -out "$dir/ca.crt" 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
            -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
        printf 'subjectAltName=DNS:localhost,DNS:%s,IP:127.0.0.1\n' "$(hostname)" > "$dir/server.ext"
        openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
            -days 3650 -extfile "$dir/server.ext" -out "$dir/server.crt" 2>/dev/null
        chmod 600 "$dir/server.key" "$dir/ca.key"
        [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"/ca.* "$dir"/server.*
        ssl="-c ssl=on -c ssl_cert_file=$dir/server.crt -c ssl_key_file=$dir/server.key"
    fi
    if ! as_pg "$bin/pg_ctl" -D "$dir" -l "$dir/server.log" -w \
        -o "-p $port -k /tmp -c listen_addresses=127.0.0.1 -c fsync=${PRAXO_PG_FSYNC:-off} -c max_connections=200 $ssl" start >/dev/null; then
        tail -n 5 "$dir/server.log" >&2
        exit 1
    fi
fi
echo "export PRAXO_TEST_PG_URL=postgresql://praxo@127.0.0.1:$port/postgres"
if [ -f "$dir/server.crt" ]; then echo "export PRAXO_TEST_PG_CA=$dir/ca.crt"; fi
