# Every package named here is installed by scripts/setup.sh.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

if(MARIVO_TESTS OR MARIVO_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(MARIVO_BENCH)
  find_package(benchmark REQUIRED)
endif()

find_package(pugixml REQUIRED)                     # pugixml::pugixml
find_package(SDL2 REQUIRED)                        # SDL2::SDL2
# SDL's CPU header would pull in every x86 intrinsic header, over half a second of each unit
# that includes SDL; nothing here uses the intrinsics.
add_compile_definitions(SDL_DISABLE_IMMINTRIN_H)
find_package(glm REQUIRED)                         # glm::glm
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)       # PkgConfig::SODIUM
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)         # PkgConfig::NETTLE
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)           # PkgConfig::LUA51
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)            # PkgConfig::EPOXY
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)          # PkgConfig::OPENAL
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)  # PkgConfig::VORBISFILE
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)    # PkgConfig::VORBISENC
pkg_check_modules(VORBIS_OGG REQUIRED IMPORTED_TARGET vorbis ogg)    # PkgConfig::VORBIS_OGG
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)     # PkgConfig::FREETYPE
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)  # PkgConfig::FONTCONFIG
# The captured replay's video (MPEG-4 in AVI, PCM sound).
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
                  libavformat libavcodec libswscale libswresample libavutil)  # PkgConfig::FFMPEG

# Header-only libraries from Debian: asio (standalone) and stb.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
