# Sourced by the project's scripts: where the cached mingw dependencies live.
# The key follows the Debian versions of the sources and the compiler, so an
# upgrade of any of them makes a fresh build. The amd64 packages only: the
# i386 ones of the 32-bit sanitizer build have the same versions.
qv_cache=${QV_CACHE:-/var/cache/quorvan}
qv_deps_key() {
  dpkg-query -W -f='${Version};' libjpeg62-turbo-dev:amd64 libpng-dev:amd64 libtiff-dev:amd64 liblzma-dev:amd64 \
    g++-mingw-w64-i686-posix 2>/dev/null \
    | md5sum | cut -c1-12
}
export QV_MINGW_PREFIX=${QV_MINGW_PREFIX:-$qv_cache/mingw-$(qv_deps_key)}
