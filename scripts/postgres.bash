# Sourced by scripts/test: starts one PostgreSQL server for the lobby service's tests in a temporary
# folder (never a cluster the package made), exports its connection through libpq's environment
# and a password file, and stops it with stop_postgres or when the calling script exits.
# initdb and postgres refuse to run as root: as root they run as the postgres user the package
# makes, else as the invoking user.

# A port that was free a moment ago on 127.0.0.1.
free_port() {
    perl -MIO::Socket::INET -e \
        'my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Proto => "tcp", Listen => 1) or exit 1; print $s->sockport, "\n"'
}

start_postgres() {
    local bindir runner=() folder password tries port pid waited
    bindir=$(pg_config --bindir 2>/dev/null) || true
    if [ ! -x "$bindir/initdb" ]; then
        # libpq-dev's pg_config names the client's folder; the server's is the newest under this.
        bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    fi
    if [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/postgres" ]; then
        echo "postgres: no initdb and postgres found (scripts/install-deps installs them)" >&2
        exit 1
    fi
    folder=$(mktemp -d)
    if [ "$(id -u)" -eq 0 ]; then
        runner=(runuser -u postgres --)
        chown postgres: "$folder"
    fi
    POSTGRES_FOLDER=$folder
    POSTGRES_RUNNER=("${runner[@]}")
    POSTGRES_PID=""
    postgres_chain_exit_trap
    # The password goes to initdb in a file only the server's user reads, and to libpq in a password
    # file of mode 0600; never on a command line.
    password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
    (umask 077 && printf '%s\n' "$password" >"$folder/initdb-password")
    [ ${#runner[@]} -eq 0 ] || chown postgres: "$folder/initdb-password"
    if ! "${runner[@]}" "$bindir/initdb" -D "$folder/data" -U vellmoor --pwfile="$folder/initdb-password" \
        --auth=scram-sha-256 --no-sync --encoding=UTF8 --locale=C >"$folder/initdb.log" 2>&1; then
        cat "$folder/initdb.log" >&2
        echo "postgres: initdb failed" >&2
        exit 1
    fi
    rm -f "$folder/initdb-password"
    for ((tries = 1; tries <= 5; tries++)); do
        port=$(free_port)
        "${runner[@]}" "$bindir/postgres" -D "$folder/data" -c fsync=off -c full_page_writes=off \
            -c synchronous_commit=off -c listen_addresses=127.0.0.1 -c port="$port" \
            -c unix_socket_directories="$folder" -c max_connections=200 >>"$folder/server.log" 2>&1 &
        pid=$!
        POSTGRES_PID=$pid
        # Ready once the server's pid file says so; a lost race for the port ends the process.
        waited=0
        while kill -0 "$pid" 2>/dev/null; do
            if "$bindir/pg_isready" -q -h 127.0.0.1 -p "$port" -t 1 >/dev/null 2>&1; then
                break
            fi
            waited=$((waited + 1))
            if [ "$waited" -gt 300 ]; then
                kill "$pid" 2>/dev/null
                break
            fi
            sleep 0.05
        done
        if kill -0 "$pid" 2>/dev/null && "$bindir/pg_isready" -q -h 127.0.0.1 -p "$port" >/dev/null 2>&1; then
            break
        fi
        wait "$pid" 2>/dev/null || true
        POSTGRES_PID=""
    done
    if [ -z "$POSTGRES_PID" ]; then
        tail -n 20 "$folder/server.log" >&2
        echo "postgres: the server did not start" >&2
        exit 1
    fi
    local passfile=$folder/client.pgpass
    # Any port: a test may reach the server through a proxy of its own.
    (umask 077 && printf '127.0.0.1:*:*:vellmoor:%s\n%s:*:*:vellmoor:%s\n' "$password" "$folder" "$password" \
        >"$passfile")
    export PGHOST=127.0.0.1 PGPORT=$port PGUSER=vellmoor PGDATABASE=postgres PGPASSFILE=$passfile
    export PGAPPNAME=vellmoor-tests
    # The PostgreSQL cases must run here, never be skipped for want of a server.
    export VELLMOOR_POSTGRES_TESTS=required
}

stop_postgres() {
    if [ -n "${POSTGRES_PID:-}" ]; then
        # SIGQUIT to the server itself (runuser passes it on to no one): an immediate shutdown, with
        # no checkpoint, as the folder goes with it.
        local server
        server=$(head -n 1 "$POSTGRES_FOLDER/data/postmaster.pid" 2>/dev/null) || true
        kill -QUIT "${server:-$POSTGRES_PID}" 2>/dev/null || true
        wait "$POSTGRES_PID" 2>/dev/null || true
        POSTGRES_PID=""
    fi
    if [ -n "${POSTGRES_FOLDER:-}" ]; then
        rm -rf "$POSTGRES_FOLDER"
        POSTGRES_FOLDER=""
    fi
}

# Runs stop_postgres at exit after whatever the calling script had set (the displays' servers).
postgres_chain_exit_trap() {
    local previous=""
    eval "set -- $(trap -p EXIT)"
    [ $# -lt 3 ] || previous=$3
    # shellcheck disable=SC2064
    trap "stop_postgres; ${previous:-:}" EXIT
}
