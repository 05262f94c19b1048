#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs what is needed, builds both modules and the
# render tool, installs the modules for the current user and renders audio through OSTREL.vst3.
# Arguments, if any, go to the render tool: input.wav output.wav preset=NAME id=value ...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
# Only what this job uses: the two modules and the render tool (the test command builds the rest).
"$root/tools/build.sh" release OSTREL_VST3 OSTREL_CLAP ostrel-render

mkdir -p "$HOME/.vst3" "$HOME/.clap"
rm -rf "$HOME/.vst3/OSTREL.vst3"
cp -R "$root/build/formats/vst3/OSTREL_artefacts/Release/VST3/OSTREL.vst3" "$HOME/.vst3/"
cp "$root/build/formats/clap/OSTREL.clap" "$HOME/.clap/"
echo "Installed $HOME/.vst3/OSTREL.vst3 and $HOME/.clap/OSTREL.clap"

# Without arguments: the built-in test signal through the factory preset "Mix Bus Polish".
if [ "$#" -eq 0 ]; then
    set -- "preset=Mix Bus Polish"
fi
"$root/build/tools/render/ostrel-render" "$@"
