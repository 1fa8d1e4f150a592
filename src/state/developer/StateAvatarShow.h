#pragma once

// The avatar viewer (state 30), a developer screen for trying part meshes: a bare male or
// female avatar in the 3D scene, and three lists of the screen "avatar.xml" (gender, part type,
// model name) whose choice replaces that part of the avatar. The models come from the loose
// list "datas\dress.txt". Escape returns to the developer menu.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IState.h"

class CAvatarModel;
class CFreeCamera;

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

private:
    void DropAvatar();
    void OnRowClick(Ctl2D::CCtlEventSink* list, int32_t row);

    CAvatarModel*                 m_avatar = nullptr;  // linked under the scene root, which owns it
    std::unique_ptr<CFreeCamera>  m_camera;
    std::vector<SAvatarShowDress> m_dress;
    Ctl2D::CCtlListCtrl*          m_gender    = nullptr;  // the screen owns the lists
    Ctl2D::CCtlListCtrl*          m_partType  = nullptr;
    Ctl2D::CCtlListCtrl*          m_partModel = nullptr;
};
