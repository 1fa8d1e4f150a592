#pragma once

// A shared house's couple photo: the two residents, dressed and posed as the house record's
// photo block says, drawn once over the photo's backdrop into a 408 x 280 render target that
// the house sign shows.
//
// The one rule: a render target's pixels do not outlive the device's reset, so the photo keeps
// a copy of them, read back as soon as it is drawn, and puts it back whenever the texture
// manager has made the target anew (its device texture changes).

#include <array>
#include <cstdint>
#include <vector>

#include "system/TextureMgr.h"

class CStageScene;
struct HousePhoto;
namespace Ctl2D {
class CCtlAvtShow;
}

class CCouplePhoto {
public:
    static constexpr uint32_t WIDTH  = 408;
    static constexpr uint32_t HEIGHT = 280;

    CCouplePhoto() = default;
    ~CCouplePhoto() { Release(); }
    CCouplePhoto(const CCouplePhoto&)            = delete;
    CCouplePhoto& operator=(const CCouplePhoto&) = delete;

    // Makes the target and poses the residents in the two views (host, partner; either may be
    // missing); false without a texture manager or target.
    bool Setup(const HousePhoto& photo, const std::array<Ctl2D::CCtlAvtShow*, 2>& views);
    // Inside the frame's scene, before the stage draws: takes the photo the first time and puts
    // it on the stage's sign (when there is a stage); later, puts the kept pixels back into a
    // target the device made anew.
    void Step(CStageScene* stage);
    void Release();
    // The shared house's photos stand on one of the booth's backgrounds (0..19); -1, the room's
    // way, on the booth's plain backdrop.
    void SetBackground(int32_t index) { m_background = index; }

    bool                        IsTaken() const { return m_taken != 0; }
    uint32_t                    GetTexture() const { return m_frame.texture; }  // a handle
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }          // BGRA rows
    uint32_t                    GetPitch() const { return m_pitch; }

private:
    void CreatePhotoTexture();
    void PoseResident(const HousePhoto& photo, size_t index);  // 0 host, 1 partner
    void RenderCouplePhoto(TextureId target);
    void DrawBackground();
    void SaveCouplePhotoPixels();
    void ClearPhotoViews();
    void RestorePixels(TextureId target);

    std::array<Ctl2D::CCtlAvtShow*, 2> m_views{};
    TexFrame                           m_frame;
    TextureId                          m_target    = 0;  // the device texture last drawn
    TextureId                          m_offscreen = 0;  // the pixels' way out and back in
    std::vector<uint8_t>               m_pixels;
    uint32_t                           m_pitch = 0;
    uint8_t                            m_taken = 0;
    int32_t                            m_background = -1;
};
