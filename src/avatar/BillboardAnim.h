#pragma once

// A UI picture animation on a camera-facing billboard in the play scene: its frames cycle at a
// fixed frame time with a random pause of 0-7 seconds at the first frame between cycles, and a
// second animation can hang on the first and start its cycles only when told to go. An
// animation hung on another goes before it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/MrvMath.h"
#include "system/TextureMgr.h"

class CBillboardSet;
class CSceneNode;

class CBillboardAnim {
public:
    // Out of line: the billboard set is known only in the source.
    CBillboardAnim();
    ~CBillboardAnim();
    CBillboardAnim(const CBillboardAnim&)            = delete;
    CBillboardAnim& operator=(const CBillboardAnim&) = delete;

    // Builds the billboard from the picture manager's animation; nothing without frames.
    void Create(const char* animation, const float size[2], float x, float y, float z, float scale,
                CBillboardAnim* parent);
    // The same from frames the caller holds.
    void CreateFromFrames(std::vector<TexFrame> frames, const float size[2], float x, float y,
                          float z, float scale, CBillboardAnim* parent);
    void SetFrame(const TexFrame& frame);
    void Update(int32_t frameTime, bool skipPause, bool waitForGo);
    void SetLoop(bool loop);
    void SetInterval(bool go) { m_go = go; }
    void SetVisible(bool visible);
    bool        IsVisible() const { return m_visible; }
    const Vec3* GetPosition() const;
    void        SetPosition(const Vec3& position);

    int32_t        GetFrameIndex() const { return m_frameIndex; }
    size_t         GetFrameCount() const { return m_frames.size(); }
    int32_t        GetPause() const { return m_pause; }
    CBillboardSet* GetSet() const { return m_set.get(); }

private:
    void DropSet();

    std::vector<TexFrame>          m_frames;
    std::unique_ptr<CBillboardSet> m_set;
    CSceneNode*                    m_parentNode = nullptr;  // outlives this animation
    Vec3                           m_position{};
    int32_t                        m_frameIndex = 0;
    bool                           m_visible    = true;
    bool                           m_loop       = true;
    uint32_t                       m_lastTime   = 0;
    int32_t                        m_pause      = 0;
    bool                           m_go         = false;
};
