#!/usr/bin/env bash
# Installs what is missing, builds the client, the test server and the sample data, starts the
# test server in sandbox mode on loopback and then the client against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target marivo marivo-testserver game_data sample_replays

# The sample replays go into the replay folder, so "-replay=NAME" plays each; they replace the
# copies an earlier run installed, so the folder holds the current samples. The player's own
# replays are named by the moment they were recorded, never a sample's, and stay as they are.
record="${XDG_DATA_HOME:-$HOME/.local/share}/marivo/record"
mkdir -p "$record"
cp -f build/release/sample/replays/*.rec "$record"/
# And two screenshots for the house television, beside them.
screensave="${XDG_DATA_HOME:-$HOME/.local/share}/marivo/screensave"
mkdir -p "$screensave"
cp -f build/release/sample/screensave/*.bmp "$screensave"/

port=${MARIVO_PORT:-9000}
out=build/release/testserver.out
build/release/tools/testserver/marivo-testserver --sandbox --port "$port" \
    --param partner_invite_ms=10000 >"$out" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -q "listening on 127.0.0.1 port $port" "$out" && break
    kill -0 "$server" 2>/dev/null || { cat "$out"; exit 1; }
    sleep 0.1
done

MARIVO_GAME_DIR=build/release/game build/release/src/marivo 127.0.0.1 "$port" 0 1 "$@"
