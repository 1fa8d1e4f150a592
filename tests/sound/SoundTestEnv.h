#pragma once

// Sound tests play into a wave file (OpenAL Soft's "wave" output, chosen by a config file the
// process writes before its first OpenAL call) instead of a sound card, and build their sound
// files on the fly.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AudioFormat.h"

// The wave file the device writes while it is open (rewritten at every open).
const std::filesystem::path& WaveOutputPath();

// 16-bit PCM of a sine tone and a WAV file around it.
std::vector<uint8_t> MakeTonePcm(uint32_t frames, uint32_t channels, uint32_t rate = 44100);
SPcmFormat           MakePcmFormat(uint32_t channels, uint32_t bits, uint32_t rate = 44100);
std::vector<uint8_t> MakeWav(const SPcmFormat& format, const std::vector<uint8_t>& pcm);

// Writes a file under an in-game path ("SE\x.wav") below `root`.
void WriteGameFile(const std::filesystem::path& root, const std::string& gamePath,
                   const std::vector<uint8_t>& bytes);

// Runs the test inside `dir` as the installation folder.
class CScopedCurrentDir {
public:
    explicit CScopedCurrentDir(const std::filesystem::path& dir);
    ~CScopedCurrentDir();
    CScopedCurrentDir(const CScopedCurrentDir&)            = delete;
    CScopedCurrentDir& operator=(const CScopedCurrentDir&) = delete;

private:
    std::filesystem::path m_old;
};
