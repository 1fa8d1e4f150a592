#pragma once

// The avatar viewer (state 30), a developer screen for trying part meshes: a bare male or
// female avatar in the 3D scene, and three lists of the screen "avatar.xml" (gender, part type,
// model name) whose choice replaces that part of the avatar. The models come from the loose
// list "datas\dress.txt". The viewer's camera stands the figure in the screen's "FigureView"
// area, beside the lists, whatever camera the scene had. Escape returns to the developer menu.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/IState.h"

#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"

class CAvatarModel;
class CCamera;

namespace Ctl2D {
class CCtlEventSink;
class CCtlListCtrl;
}  // namespace Ctl2D

// One line of the viewer's dress list.
struct SAvatarShowDress {
    std::string name;
    uint8_t     female   = 0;  // 0 only for the word "boy"
    int32_t     partCode = 0;  // the part slot; 32767 for an unknown part word
};

constexpr int32_t AVATAR_SHOW_NO_PART = 32767;

int32_t AvatarShowPartCode(std::string_view word);
// The lines up to the first that does not give four fields; names that are not plain file
// names are left out.
std::vector<SAvatarShowDress> ParseAvatarShowDress(std::string_view text);

class CStateAvatarShow : public IState {
public:
    static constexpr const char* LAYOUT    = "avatar.xml";
    static constexpr const char* DRESS     = "datas\\dress.txt";
    static constexpr int32_t     PART_ROWS = 6;
    static constexpr const char* FIGURE_AREA = "FigureView";
    // Where the figure stands when the screen has no figure area.
    static constexpr DevRect DEFAULT_FIGURE_AREA = {40, 100, 360, 540};
    // The sample dancers' height, hair included, in model units.
    static constexpr float FIGURE_HEIGHT = 80.0f;

    CStateAvatarShow();
    ~CStateAvatarShow() override;

    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void Render3D() override {}
    void RenderOverUI() override {}

    void OnGenderChanged(int32_t row);
    void OnPartTypeChanged(int32_t row);
    void OnPartModelChanged(int32_t row);

    CAvatarModel*                        GetAvatar() const { return m_avatar; }
    const std::vector<SAvatarShowDress>& GetDress() const { return m_dress; }
    void SetDress(std::vector<SAvatarShowDress> dress) { m_dress = std::move(dress); }
    // The part code of a "PartType" row; AVATAR_SHOW_NO_PART outside the rows.
    static int32_t PartCodeOfRow(int32_t row);
    // The eye and target that show a figure standing at the origin, facing -z, filling `area`
    // of the 800x600 screen through the scene's 45-degree 4:3 projection.
    static void FrameFigure(const DevRect& area, Vec3* eye, Vec3* target);

private:
    void DropAvatar();
    void UseOwnCamera();
    void RestoreCamera();
    void OnRowClick(Ctl2D::CCtlEventSink* list, int32_t row);

    CAvatarModel*                 m_avatar = nullptr;  // linked under the scene root, which owns it
    std::unique_ptr<CCamera>      m_camera;
    CCamera*                      m_previousCamera = nullptr;  // the camera manager's
    std::vector<SAvatarShowDress> m_dress;
    Ctl2D::CCtlListCtrl*          m_gender    = nullptr;  // the screen owns the lists
    Ctl2D::CCtlListCtrl*          m_partType  = nullptr;
    Ctl2D::CCtlListCtrl*          m_partModel = nullptr;
};
