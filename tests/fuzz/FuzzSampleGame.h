#pragma once

// The sample installation the build makes, behind targets whose code looks things up in the
// game's own data: its archive open (the UI pack's layouts) and its song lists loaded with every
// song on offer. Nothing is written there, and the working folder, where libFuzzer keeps its
// corpus and crash files, is the same after as before.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "TestPaths.h"
#include "gamedata/room/SongListMgr.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

// Opens the sample archive: the pack readers keep its volumes mapped, so the working folder is
// only borrowed while it opens. The game root becomes the installation, where the song lists lie.
inline void OpenSampleArchive() {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(TestGameDir());
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    std::filesystem::current_path(old);
}

// A server configuration that offers `offered[mode]` (song ids) in each of its seven record lists
// (normal, KX, move-up, drum, six-key, Nuvo, new-lean) and scene 1; no flags and no int lists.
inline std::vector<uint8_t> SampleSongConfig(const std::vector<int32_t> (&offered)[7]) {
    std::vector<uint8_t> body;
    const auto           put = [&body](const void* bytes, size_t n) {
        const auto* const at = static_cast<const uint8_t*>(bytes);
        body.insert(body.end(), at, at + n);
    };
    const auto put32 = [&put](int32_t value) { put(&value, 4); };
    put(CSongListMgr::CONFIG_TAG, CSongListMgr::CONFIG_TAG_BYTES);
    put32(1);  // the version
    for (int list = 0; list < 8; ++list) {
        put32(0);
    }
    body.resize(body.size() + 20 * 2);  // the flags
    for (const std::vector<int32_t>& ids : offered) {
        put32(static_cast<int32_t>(ids.size()));
        for (const int32_t id : ids) {
            SongConfigRecord record;
            record.id = id;
            put(&record, sizeof record);
        }
    }
    put32(1);
    put32(1);  // scene 1, not random
    put32(0);
    return body;
}

// Every song of the sample lists on offer, as the sandbox's configuration would put them; false
// when the installation has no songs.
inline bool LoadSampleSongs(CSongListMgr& songs) {
    constexpr SongMode   MODES[7] = {SongMode::Normal, SongMode::Kx,     SongMode::MoveUp,
                                     SongMode::Drum,   SongMode::SixKey, SongMode::Nuvo,
                                     SongMode::NewLean};
    std::vector<int32_t> offered[7];
    // A configuration that offers nothing reads the lists; their songs' ids make the one kept.
    if (!songs.LoadConfigBody(SampleSongConfig(offered))) {
        return false;
    }
    bool any = false;
    for (size_t m = 0; m < 7; ++m) {
        if (MODES[m] == SongMode::Kx) {
            continue;
        }
        for (const std::unique_ptr<SongRecord>& song : songs.GetMode(MODES[m]).songs) {
            offered[m].push_back(static_cast<int32_t>(song->GetNumber() % 10000));
            any = true;
        }
    }
    songs.Clear();
    return any && songs.LoadConfigBody(SampleSongConfig(offered));
}
