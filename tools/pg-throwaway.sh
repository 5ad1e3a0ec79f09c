# Sourced by the test and benchmark runners: starts a throw-away PostgreSQL
# cluster on 127.0.0.1 when the server binaries are installed and no server is
# named yet, exports VELMAR_TEST_PG for it, and removes it when the shell exits.
#   pg_throwaway_start PORT EXTRA_SERVER_OPTIONS   -> returns 0 when a server runs
PG_THROWAWAY_BIN=${PG_THROWAWAY_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
PG_THROWAWAY_DIR=""

pg_throwaway_as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg_throwaway_stop() {
  if [ -n "$PG_THROWAWAY_DIR" ] && [ -d "$PG_THROWAWAY_DIR" ]; then
    pg_throwaway_as_pg "$PG_THROWAWAY_BIN/pg_ctl" -D "$PG_THROWAWAY_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_THROWAWAY_DIR"
  fi
}

pg_throwaway_start() {
  local port=$1 extra=${2:-}
  [ -n "${VELMAR_TEST_PG:-}" ] && return 0
  [ -n "$PG_THROWAWAY_BIN" ] && [ -x "$PG_THROWAWAY_BIN/initdb" ] || return 1
  PG_THROWAWAY_DIR=$(mktemp -d /tmp/velmar-pg.XXXXXX)
  chmod 755 "$PG_THROWAWAY_DIR"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PG_THROWAWAY_DIR"
  trap pg_throwaway_stop EXIT
  # Trust on loopback only: the cluster lives for this run and listens nowhere else.
  if pg_throwaway_as_pg "$PG_THROWAWAY_BIN/initdb" -D "$PG_THROWAWAY_DIR/data" -U postgres -A trust -E UTF8 \
       --locale=C.UTF-8 >"$PG_THROWAWAY_DIR/initdb.log" 2>&1 &&
     pg_throwaway_as_pg "$PG_THROWAWAY_BIN/pg_ctl" -D "$PG_THROWAWAY_DIR/data" -l "$PG_THROWAWAY_DIR/server.log" -w -t 60 \
       -o "-p $port -k $PG_THROWAWAY_DIR -c listen_addresses=127.0.0.1 $extra" start >/dev/null; then
    export VELMAR_TEST_PG="Engine=postgres;Host=127.0.0.1;Port=$port;User=postgres;Auth=os;Database=master"
    return 0
  fi
  cat "$PG_THROWAWAY_DIR"/*.log >&2 2>/dev/null || true
  return 1
}
