#!/usr/bin/env bash
# The main job. Until the windowed host lands this runs the headless bridge
# benchmark, which drives the complete page-to-plugin-to-page pipeline.
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/run-benchmarks.sh
