#pragma once

// The three record files of a picture set, read from memory: "pid.dat" (texture names),
// "ani.dat" (named animations) and "ann.dat" (their frames). The files come from the packs:
// counts, offsets and indexes are checked and bad records are logged and left out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t PICSET_NAME_BYTES = 260;
constexpr size_t PICSET_PID_RECORD = 260;
constexpr size_t PICSET_ANI_RECORD = 268;
constexpr size_t PICSET_ANN_RECORD = 21;

struct PicSetAnimRecord {
    std::string name;
    uint32_t    offset     = 0;  // byte offset of the first frame in ann.dat
    uint32_t    frameCount = 0;
};

struct PicSetFrameRecord {
    uint32_t texture = 0;  // index into the texture names
    int32_t  left = 0, top = 0, right = 0, bottom = 0;
    uint8_t  flag = 0;  // 1: the rectangle applies; 0: the whole texture
};

// Texture names, one per 260-byte record; a name without its NUL ends at the record's end.
std::vector<std::string>      ReadPicSetTextures(const uint8_t* data, size_t size,
                                                 const char* folderForLog);
std::vector<PicSetAnimRecord> ReadPicSetAnims(const uint8_t* data, size_t size,
                                              const char* folderForLog);
// The frames of one animation; those that lie past the end of ann.dat are left out (logged).
std::vector<PicSetFrameRecord> ReadPicSetFrames(const uint8_t* ann, size_t size,
                                                const PicSetAnimRecord& anim,
                                                const char*             folderForLog);
