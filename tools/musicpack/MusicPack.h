#pragma once

// Builds the music the player reads: Ogg Vorbis tones encoded with libvorbisenc (sample data
// and test fixtures) and ".vzm" scrambled music files with the leading block that the server
// hands to the player.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sound/MusicCipher.h"

struct SToneSpec {
    double   seconds   = 1.0;
    uint32_t rate      = 44100;
    uint32_t channels  = 1;
    double   frequency = 440.0;
    float    amplitude = 0.5f;
};

// An Ogg Vorbis file of a sine tone; empty when the encoder refuses the settings.
std::vector<uint8_t> EncodeToneOgg(const SToneSpec& tone);

// Something that sounds and encodes like a song: a kick on every beat, a snare on two and four,
// hi-hats on the eighths, a bass line of rich harmonics and a chord pad, stereo, with noise.
// What a decoder meets in real music (transients, noise, many partials) rather than a tone.
struct SMusicSpec {
    double   seconds = 180.0;
    uint32_t rate    = 44100;
    double   tempo   = 128.0;  // beats a minute
    float    quality = 0.6f;   // Vorbis quality; about 160 kb/s for this mix
    uint32_t seed    = 1;      // of the noise
};
std::vector<uint8_t> EncodeMusicOgg(const SMusicSpec& music);

struct SMusicPack {
    std::vector<uint8_t>                    file;     // the ".vzm" file
    std::array<uint8_t, MUSIC_LEADING_SIZE> leading;  // what the player is handed with the key
};

// nullopt for a file shorter than 513 bytes, which the scheme cannot carry.
std::optional<SMusicPack> PackMusic(std::span<const uint8_t> ogg, const MusicKey& key);
