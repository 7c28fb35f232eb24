#!/bin/sh
# SPDX-License-Identifier: MIT
# The gateway server under the load of many cafes: builds gateway_load and
# yarro-gatewayd, then runs the load generator with the options given (see
# `gateway_load --help`). Without options it runs the goal's case: 20,000
# sessions at a 30 s keep-alive period, 5 system messages a second, 100,000
# acknowledged messages in the outbox, 120 s measured.
#
# usage: bench/gateway_load.sh [BUILD_DIR] [gateway_load options...]
# The server runs on 127.0.0.1 with a scratch database that is removed at the
# end; all traffic stays on loopback and the run stops by itself.
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  BUILD_DIR=$1
  shift
fi
cmake --build "$BUILD_DIR" --target gateway_load yarro-gatewayd
if [ $# -eq 0 ]; then
  set -- --sessions 20000 --duration 120 --push-rate 5 --prefill-acked 100000
fi
echo "gateway_load $*"
exec "$BUILD_DIR/bench/gateway_load" "$@"
