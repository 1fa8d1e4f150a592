/*
 * Plays a list of texture frames on one billboard. CreateFromFrames builds the set and links it
 * under another animation's set or the scene root; Update then steps the frame index when its
 * timer allows and swaps the texture. The set is owned here but the parent node is borrowed, so
 * the parent must outlast the link.
 */
#include "avatar/BillboardAnim.h"

#include "platform/CrtRand.h"
#include "system/BillboardSet.h"
#include "system/SceneMgr.h"
#include "system/SceneTime.h"
#include "system/UIPicMgr.h"

namespace {

// The local timer's interval test: true once `interval` ms have passed since the stamp, which
// then becomes now.
bool IntervalPassed(uint32_t& stamp, uint32_t interval) {
    // Unsigned subtraction survives a clock wrap: stamp 0xFFFFFFF0 and now 0x10 give 32 ms. Lost
    // time is not made up, as the stamp jumps to now.
    const uint32_t now = SceneNowMs();
    if (now - stamp < interval) {
        return false;
    }
    stamp = now;
    return true;
}

bool IsChildOf(const CSceneNode* parent, const CSceneNode* node) {
    for (const CSceneNode* child = parent->GetFirstChild(); child != nullptr;
         child                   = child->GetNextSibling()) {
        if (child == node) {
            return true;
        }
    }
    return false;
}

}  // namespace

CBillboardAnim::CBillboardAnim() = default;

CBillboardAnim::~CBillboardAnim() {
    DropSet();
}

void CBillboardAnim::DropSet() {
    if (m_set == nullptr) {
        return;
    }
    // A node deletes its children; the sets of animations hung on this one belong to them.
    while (CSceneNode* const child = m_set->GetFirstChild()) {
        m_set->RemoveChild(child);
    }
    m_set.reset();  // unlinks itself from its parent
}

void CBillboardAnim::Create(const char* animation, const float size[2], float x, float y, float z,
                            float scale, CBillboardAnim* parent) {
    std::vector<TexFrame> frames;
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnim(animation, &frames);
    }
    CreateFromFrames(std::move(frames), size, x, y, z, scale, parent);
}

void CBillboardAnim::CreateFromFrames(std::vector<TexFrame> frames, const float size[2], float x,
                                      float y, float z, float scale, CBillboardAnim* parent) {
    // The old set goes even if the new list is empty, which leaves the object without a set.
    DropSet();
    m_frames = std::move(frames);
    if (m_frames.empty()) {
        return;
    }
    m_frameIndex = 0;
    m_set.reset(CBillboardSet::New());
    const Vec2 extent{size[0], size[1]};
    if (parent != nullptr) {
        m_parentNode = parent->m_set.get();
        // Under a parent, x, y, z place the billboard inside the set and m_position is a fixed
        // offset; at the root they place the set itself. GetPosition and SetPosition deal with the
        // set in both cases.
        m_set->CreateBillboard({x, y, z}, extent);
        m_position = {0, 0, -1};
    } else {
        m_parentNode = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
        m_set->CreateBillboard({0, 0, 0}, extent);
        m_position = {x, y, z};
    }
    m_set->SetPosition(m_position);
    m_set->SetTexFrame(m_frames[0]);
    m_set->m_render.m_bucket    = 2;  // the blended list, drawn back to front after the solids
    m_set->m_render.m_srcBlend  = BlendFactor::SrcAlpha;
    m_set->m_render.m_destBlend = BlendFactor::InvSrcAlpha;
    m_set->SetScale(scale, scale, scale);
    m_set->m_facing = BillboardFacing::CameraFrame;
    if (m_parentNode != nullptr && !IsChildOf(m_parentNode, m_set.get())) {
        m_parentNode->AddChild(m_set.get());
    }
}

void CBillboardAnim::SetFrame(const TexFrame& frame) {
    // The index is not reset; one beyond the single frame is caught by the range test in Update.
    m_frames = {frame};
    if (m_set != nullptr) {
        m_set->SetTexFrame(frame);
    }
}

void CBillboardAnim::Update(int32_t frameTime, bool skipPause, bool waitForGo) {
    if (!m_visible || m_set == nullptr || m_frames.empty()) {
        return;
    }
    // Frame 0 has its own timing. The first call stamps the clock and steps on at once; later
    // rounds wait m_pause seconds, 3 meaning 3000 ms, unless skipPause is set.
    if (m_frameIndex == 0) {
        if (m_lastTime == 0) {
            m_lastTime = SceneNowMs();
        } else if (!skipPause) {
            if (!IntervalPassed(m_lastTime, static_cast<uint32_t>(m_pause) * 1000)) {
                return;
            }
            // A zero pause lets later calls pass the interval test, so m_go is asked again each
            // time until it is set.
            m_pause = 0;
            if (waitForGo && !m_go) {
                return;  // held on the first frame
            }
            m_pause = CrtRand() % 8;
        }
    } else if (!IntervalPassed(m_lastTime, static_cast<uint32_t>(frameTime))) {
        return;
    }
    ++m_frameIndex;
    if (m_frameIndex >= static_cast<int32_t>(m_frames.size())) {
        if (!m_loop) {
            // Later calls still get here, so the index is held at the frame count: with 4 frames
            // it rests at 4, which also keeps it out of the frame 0 branch.
            m_frameIndex = static_cast<int32_t>(m_frames.size());
            return;  // the last frame stays
        }
        m_frameIndex = 0;
    }
    m_set->SetTexFrame(m_frames[m_frameIndex]);
}

void CBillboardAnim::SetLoop(bool loop) {
    m_loop = loop;
    // A finished run rests past its last frame, so looping has to start over from 0. Turning it
    // off lets the current run play out.
    if (loop) {
        m_frameIndex = 0;
    }
}

void CBillboardAnim::SetVisible(bool visible) {
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    if (m_set == nullptr || m_parentNode == nullptr) {
        return;
    }
    if (visible) {
        // The check prevents a double link. Hiding unlinks the set but keeps it and the frame
        // index, and Update stands still meanwhile.
        if (!IsChildOf(m_parentNode, m_set.get())) {
            m_parentNode->AddChild(m_set.get());
        }
    } else {
        m_parentNode->RemoveChild(m_set.get());
    }
}

const Vec3* CBillboardAnim::GetPosition() const {
    // Null tells the caller that there is no set; otherwise the pointer leads into this object and
    // follows later moves.
    return m_set != nullptr ? &m_position : nullptr;
}

void CBillboardAnim::SetPosition(const Vec3& position) {
    if (m_set != nullptr) {
        m_position = position;
        m_set->SetPosition(position);
    }
}
