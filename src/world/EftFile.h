#pragma once

// Readers of the effect archive's files: the .eft effect files and the two list files that
// number the effect meshes and textures. Both come from packs and are checked whole before
// anything is kept: a refused file leaves what the caller had.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "world/EffectTypes.h"

// Checks a whole .eft image and only then fills both outputs. False, with the reason (the
// field and what was found), when it is short, its tree names templates it does not have, or a
// template's counts or indexes pass the record's limits.
bool ReadEftImage(std::span<const uint8_t> bytes, EffectDefinition* definition,
                  EftTransform* transform, std::string* error);

// One template's counts against the record's limits; false with the field in *error.
bool CheckEffectTemplate(const EffectParticle& particle, std::string* error);

// A list file: each line with a word takes the next index, and its second word is the name
// (empty, logged, when the line has only one). Lines past `capacity` are dropped and logged,
// and so are names that could leave the effect folder (absolute, a drive, a "..").
std::vector<std::string> ParseEffectList(std::string_view text, size_t capacity,
                                         std::string_view listName);
// The two lists by their limits.
std::vector<std::string> ParseEffectMeshList(std::string_view text);
std::vector<std::string> ParseEffectTextureList(std::string_view text);
