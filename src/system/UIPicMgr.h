#pragma once

// The UI picture sets: each folder of the UI pack ("datas\ui.bin") lists its textures, its
// named animations and their frames. Loading a folder adds its animations to one map from
// name (lower case) to frames; lookups answer with TexFrame records. Frame lists of ".an" text
// lists are cached for the UI animation effect.
//
// Threads: loads run whole under the picture lock (recursive; the room state takes it too)
// on the main thread, loading threads and the preloader. Lookups and unloads are safe against
// a concurrent load: the maps have a lock of their own, held only briefly.

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/TextureMgr.h"

extern const char* const UI_PICTURE_PACK;  // "datas\ui.bin"

// The process-wide picture lock.
std::recursive_mutex& GetPicLock();

class CUIPicMgr {
public:
    CUIPicMgr();
    ~CUIPicMgr();
    CUIPicMgr(const CUIPicMgr&)            = delete;
    CUIPicMgr& operator=(const CUIPicMgr&) = delete;

    // Throws CMrvException "Fail to Load CUIPics %s!" when a set file is missing. False only
    // when the preloader asked its group to stop (what was loaded stays).
    bool LoadPics(const std::string& folder, int32_t preloadGroup = 0);
    // Throws "Fail to Unload CUIPics %s!" when the folder's ani.dat is missing.
    void UnloadPics(const std::string& folder);

    TexFrame GetAnim(const std::string& name, std::vector<TexFrame>* frames = nullptr) const;
    TexFrame GetAnimF(std::vector<TexFrame>* frames, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    TexFrame GetAnimSize(const std::string& name, int32_t* width, int32_t* height) const;
    TexFrame GetAnimList(const std::string& path, std::vector<TexFrame>* frames = nullptr);
    void     ReleaseAnimLists();

    void LoadCommonPics();
    void UnloadCommonPics();

    bool   HasAnim(const std::string& name) const;
    size_t GetAnimCount() const;

    // Sees every name GetAnim is asked for and whether a loaded set has it, so that a check of
    // the layouts learns which pictures they name; empty: none. Lookups run on the loading
    // threads too: the watch is swapped only between lookups and told of one at a time.
    using LookupWatch = std::function<void(const std::string& name, bool found)>;
    void SetLookupWatch(LookupWatch watch);

private:
    using FrameMap = std::unordered_map<std::string, std::vector<TexFrame>>;

    mutable std::shared_mutex m_mapLock;
    FrameMap                  m_anims;  // by lower-case name
    FrameMap                  m_lists;  // by ".an" path as requested
    LookupWatch               m_watch;
    mutable std::mutex        m_watchLock;  // the readers share m_mapLock
};

extern CUIPicMgr* g_pUIPicMgr;

// Plays a frame list with the client clock: one frame per frame time, a number of rounds
// (-1 forever), then it rests on the last frame. The UI animation effect steps it.
class CPicAnimation {
public:
    void SetFrames(std::vector<TexFrame> frames);
    // Restarts with the frames of a picture of the picture manager.
    void SetAnimation(const std::string& name);
    void SetFrameTime(uint32_t ms) { m_frameTime = ms == 0 ? 1 : ms; }
    void SetRepeat(int32_t rounds) { m_repeat = rounds; }
    void Rewind();  // frame 0, elapsed 0, running
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    bool IsFinished() const { return m_finished; }
    // Advances to the clock's time; returns the current frame.
    const TexFrame&              Update();
    uint32_t                     GetFrameIndex() const { return m_index; }
    const std::vector<TexFrame>& GetFrames() const { return m_frames; }

private:
    std::vector<TexFrame> m_frames;
    TexFrame              m_none;
    uint32_t              m_frameTime = 50;
    int32_t               m_repeat    = -1;
    uint32_t              m_start     = 0;  // clock stamp of frame 0
    uint32_t              m_pausedAt  = 0;
    uint32_t              m_index     = 0;
    bool                  m_paused    = false;
    bool                  m_finished  = false;
};

// The frames of an animation of the UI pack, for a billboard in the 3D scene: one blank frame
// when the picture manager has none, so the billboard always has something to show.
std::vector<TexFrame> LoadUiAnimFrames(const char* file);
