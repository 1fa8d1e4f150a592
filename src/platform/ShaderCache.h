#pragma once

// The GL driver's cache of compiled shaders. Mesa keeps it in ~/.cache unless told, with an
// index file mapped into memory: on a full disk, the first write to an index page the disk
// cannot back ends the program with SIGBUS. So the client points the cache into its own cache
// folder and switches it off where that folder cannot take it. The driver reads its settings
// once, as the first GL context is made.

#include <filesystem>
#include <string>

enum class ShaderCacheChoice {
    UserSet,  // the player chose whether the driver caches: nothing changed
    On,       // the cache is in the folder, which took a test write of its room
    Off,      // the folder cannot take it: the driver compiles every start afresh
};

// Sets the driver's variables for `folder` (unless the player set them), before any GL context
// and before any thread that reads the environment. A player's own cache folder is kept, and
// is switched off as ours is when it cannot be written. For Off, why in *why.
ShaderCacheChoice SetUpShaderCache(const std::filesystem::path& folder, std::string* why);

// Once the GL context is made: gives the index the driver made with it the disk it maps, so a
// disk that fills later fails the driver's file writes, which it bears, not its memory
// writes. False, with why, when the disk has no room for it.
bool BackShaderCacheIndex(std::string* why);
