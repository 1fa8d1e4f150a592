#pragma once

// The key-sound bank builder: samples from WAV and Ogg files (or generated tones) to a bank
// payload of either family and any obfuscation variant, ready for the note container.
//
// Description file, one statement a line, '#' starts a comment:
//   family m30 | vov           the bank family
//   flags 31                   M30: the variant flags
//   tag OMC                    VOV family: VOV, OMC or QEL
//   version 0x20006            VOV family: a version the chart's hint will name (2.6 here)
//   codec pcm | ogg            M30: how WAV samples are stored (PCM with its format, or Ogg)
//   first <n> <source>         sample n (0-based) of the first part
//   second <n> <source>        sample n of the second part
// Sources: tone <hz> <ms> [rate] [channels] [bits], wav <file>, ogg <file> (paths are taken
// relative to the description's folder).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "note/SoundCodec.h"

enum class BankFamily { M30, Vov };

struct SBankSample {
    uint16_t             number     = 0;
    bool                 secondPart = false;
    bool                 isOgg      = false;  // data is an Ogg Vorbis stream, else PCM in `format`
    SWaveFormatEx        format;
    std::vector<uint8_t> data;
    std::string          name;
};

struct SBankOptions {
    BankFamily family       = BankFamily::M30;
    uint32_t   variantFlags = 0;                   // M30
    bool       m30Ogg       = false;               // M30: WAV samples encoded to Ogg
    char       tag[4]       = {'V', 'O', 'V', 0};  // VOV family
    uint32_t   version      = 0x20000;             // VOV family: decides the variant flags
};

// A sine tone of 16- or 8-bit PCM.
std::vector<uint8_t> MakeTonePcm(double hz, uint32_t ms, const SWaveFormatEx& format);
// A RIFF WAVE file's PCM format and samples; false when it is not one.
bool ReadWav(const std::vector<uint8_t>& file, SWaveFormatEx& format, std::vector<uint8_t>& pcm);
std::vector<uint8_t> WriteWav(const SWaveFormatEx& format, const std::vector<uint8_t>& pcm);

// Builds the payload; false with the reason when a sample cannot go into this family.
bool BuildBankPayload(const std::vector<SBankSample>& samples, const SBankOptions& options,
                      std::vector<uint8_t>& payload, std::string& error);

bool ParseBankDescription(std::string_view text, const std::string& baseFolder,
                          std::vector<SBankSample>& samples, SBankOptions& options,
                          std::string& error);
