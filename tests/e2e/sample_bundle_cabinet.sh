#!/usr/bin/env bash
# Makes the cabinet of the bundle that test_bundle_download.sh starts: the
# setup program, the sample payload and the font, as a release bundles its
# own (scripts/lib/bundle.sh).
#
#   tests/e2e/sample_bundle_cabinet.sh SETUP CABINET
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$source_dir/scripts/lib/payload.sh"
source "$source_dir/scripts/lib/bundle.sh"
sample=$2.sample
qf_write_payload "$sample" "$1"
qf_bundle_cabinet "$1" "$sample/Quillfern" "$sample/NotoEmoji.ttf" "$2"
rm -rf "$sample"
