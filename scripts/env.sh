# Sourced by the project's scripts: where the cached mingw dependencies live.
# The key follows the Debian versions of the sources and the compiler, so an
# upgrade of any of them makes a fresh build.
qv_cache=${QV_CACHE:-/var/cache/quorvan}
qv_deps_key() {
  dpkg-query -W -f='${Version};' libjpeg62-turbo-dev libpng-dev libtiff-dev liblzma-dev g++-mingw-w64-i686-posix 2>/dev/null \
    | md5sum | cut -c1-12
}
export QV_MINGW_PREFIX=${QV_MINGW_PREFIX:-$qv_cache/mingw-$(qv_deps_key)}
