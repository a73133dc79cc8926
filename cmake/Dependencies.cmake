# Debian packages, found once for every subsystem. Targets:
#   PkgConfig::SDL PkgConfig::SDL_mixer PkgConfig::SDL_ttf
#   PkgConfig::OGG PkgConfig::VORBIS PkgConfig::THEORA PkgConfig::THEORA_LEGACY PkgConfig::XERCES
#   ZLIB::ZLIB BZip2::BZip2 OpenSSL::Crypto Threads::Threads
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(SDL_mixer REQUIRED IMPORTED_TARGET SDL_mixer)
pkg_check_modules(SDL_ttf REQUIRED IMPORTED_TARGET SDL_ttf)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisfile)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec)
# The older theora_decode_* interface lives only in libtheora's own library.
pkg_check_modules(THEORA_LEGACY REQUIRED IMPORTED_TARGET theora)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(OpenSSL REQUIRED)

# The console's TrueType font (Debian's fonts-dejavu-core), copied into the
# resource folder beside the program and into every test's working folder.
find_file(TW_CONSOLE_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
