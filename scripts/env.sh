# Sourced by the project's scripts: where the cached mingw dependencies live.
# The key follows the Debian versions of the sources and the compiler, so an
# upgrade of any of them makes a fresh build. The machine's own architecture
# only: the 32-bit sanitizer build installs i386 copies of the same packages.
qv_cache=${QV_CACHE:-/var/cache/quorvan}
qv_deps_key() {
  local arch; arch=$(dpkg --print-architecture)
  dpkg-query -W -f='${Version};' libjpeg62-turbo-dev:"$arch" libpng-dev:"$arch" libtiff-dev:"$arch" \
    liblzma-dev:"$arch" g++-mingw-w64-i686-posix:"$arch" 2>/dev/null | md5sum | cut -c1-12
}
export QV_MINGW_PREFIX=${QV_MINGW_PREFIX:-$qv_cache/mingw-$(qv_deps_key)}
