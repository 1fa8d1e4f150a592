#pragma once

// The six play seats' portraits in the waiting room and the match rooms: every frame each seat's
// figure is drawn, its head at the origin, into a small render target of its own ("Surface1" to
// "Surface6", 99 x 80) that the seat's "AvatarView%d" shows; a seat without a figure hides its
// view.
//
// The one rule: a target's device texture is looked up again only after the device was lost or
// the display mode changed (the texture manager makes its targets anew, blank); the next frame
// draws into the new ones, so a reset costs one frame of portraits at most.

#include <array>
#include <cstdint>

#include "platform/RenderDevice.h"
#include "system/TextureMgr.h"

class CAvatarModel;
namespace Ctl2D {
class CCtlStatic;
}  // namespace Ctl2D

class CSeatPortraits {
public:
    static constexpr int32_t  SEATS  = 6;
    static constexpr uint32_t WIDTH  = 99;
    static constexpr uint32_t HEIGHT = 80;

    using Views  = std::array<Ctl2D::CCtlStatic*, SEATS>;
    using Models = std::array<CAvatarModel*, SEATS>;

    CSeatPortraits() = default;
    ~CSeatPortraits() { Release(); }
    CSeatPortraits(const CSeatPortraits&)            = delete;
    CSeatPortraits& operator=(const CSeatPortraits&) = delete;

    // Makes the six targets and hides the views (a missing view is skipped); false without a
    // texture manager or when a target cannot be made (logged; the views stay hidden).
    bool Create(const Views& views);
    // Before the frame's drawing: a lost device marks the targets for a new look-up, as a
    // changed display mode does through MarkTargetsLost.
    void CheckDevice();
    // Inside the 3D pass: each seat's figure into its target; the screen's target, viewport and
    // states come back afterwards.
    void Render(const Models& models);
    void MarkTargetsLost() { m_targetsLost = true; }
    void Release();

    bool            IsCreated() const { return m_created; }
    bool            AreTargetsLost() const { return m_targetsLost; }
    const TexFrame& GetFrame(int32_t seat) const { return m_frames[Index(seat)]; }
    // The part of a portrait a view of that size shows, scaled to fill it.
    static DevRect PortraitCrop(int32_t viewWidth, int32_t viewHeight);
    // The device texture last looked up for a seat (0 before the first frame).
    TextureId GetTarget(int32_t seat) const { return m_targets[Index(seat)]; }

private:
    static size_t Index(int32_t seat) { return seat >= 0 && seat < SEATS ? size_t(seat) : 0; }
    void          FetchTargets();
    bool          DrawSeat(CRenderDevice& device, size_t seat, CAvatarModel& model);
    void          ShowView(size_t seat, bool shown);
    void          HideViews();

    Views                        m_views{};
    std::array<TexFrame, SEATS>  m_frames{};
    std::array<TextureId, SEATS> m_targets{};
    bool                         m_created     = false;
    bool                         m_targetsLost = true;
};
