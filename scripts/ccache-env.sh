# Sourced by the builds:  . scripts/ccache-env.sh SOURCE_DIR
# With ccache installed (the tests install it), sets launcher=ccache and has
# ccache keep its objects in the shared cache folder (cache-dir.sh), so a fresh
# clone on a machine that built before compiles almost nothing; without it,
# launcher is empty and the compiler runs alone.
#
# Paths under SOURCE_DIR are hashed relative to it and the compiler's working
# folder is left out, so clones in other folders hit too; the price is that an
# object's debug information may name the folder of the clone that compiled it
# first. The flags are the build's own, a hit replays the compiler's warnings
# and a failed compile is never kept, so -Werror holds as before.
launcher=
if command -v ccache >/dev/null; then
  launcher=ccache
  CCACHE_DIR=$("$(dirname "${BASH_SOURCE[0]}")/cache-dir.sh" ccache)
  CCACHE_BASEDIR=$(cd "$1" && pwd)
  export CCACHE_DIR CCACHE_BASEDIR CCACHE_NOHASHDIR=1
fi
