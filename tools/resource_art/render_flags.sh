#!/usr/bin/env bash
# Renders the eleven language flags (48 x 32 PNG, named by language code) into
# src/resources/lang_flags from Debian's iso-flags-svg. Run once by hand when a
# flag changes; the build uses the committed pictures and never this script.
# Needs: iso-flags-svg librsvg2-bin.
set -euo pipefail

svg_dir=/usr/share/iso-flags-svg/country-4x3
out_dir="$(cd "$(dirname "$0")/../.." && pwd)/src/resources/lang_flags"

# language code -> country whose flag stands for it
declare -A country=(
  [en]=gb [ar]=eg [de]=de [es]=es [fr]=fr [ja]=jp
  [ko]=kr [mn]=mn [pt]=br [ru]=ru [zh]=cn
)

for code in "${!country[@]}"; do
  # The 4:3 drawings are stretched to 3:2 (rsvg-convert scales each axis on its
  # own when both sizes are given): every flag fills the same strip in the menu.
  rsvg-convert --width 48 --height 32 \
    --output "$out_dir/$code.png" "$svg_dir/${country[$code]}.svg"
done
