#include "state/developer/StateAvatarShow.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlWindow.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/IState.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/DiskFile.h"
#include "system/HierarchyResource.h"
#include "system/InputMgrDInput.h"
#include "system/MeshResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"

namespace {

constexpr int32_t kViewerMenuState = 29;

struct ViewerPartWord {
    const char* word;
    int32_t     code;
};
constexpr ViewerPartWord kViewerPartWords[] = {{"head", 0}, {"hair", 1}, {"body", 2},
                                               {"leg", 3},  {"hand", 4}, {"foot", 5}};

// The "PartType" rows: hair, head, hand, body, leg, foot.
constexpr const char* kViewerPartRows[CStateAvatarShow::PART_ROWS] = {"hair", "head", "hand",
                                                                      "body", "leg",  "foot"};

struct ViewerDefault {
    const char* skeleton;
    const char* prefix;  // of the six meshes
};
constexpr ViewerDefault kViewerDefaults[2] = {{"male.hrc", "m0007"}, {"female.hrc", "w0007"}};
// Slot and mesh suffix of the default avatar's parts, in the order they are put on.
constexpr ViewerPartWord kViewerDefaultParts[] = {{"_hair.msh", 1},  {"_head.msh", 0},
                                                  {"_upper.msh", 2}, {"_under.msh", 3},
                                                  {"_foot.msh", 5},  {"_glove.msh", 4}};

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
           name != "..";
}

}  // namespace

int32_t AvatarShowPartCode(std::string_view word) {
    for (const ViewerPartWord& part : kViewerPartWords) {
        if (word == part.word) {
            return part.code;
        }
    }
    return AVATAR_SHOW_NO_PART;
}

std::vector<SAvatarShowDress> ParseAvatarShowDress(std::string_view text) {
    std::vector<SAvatarShowDress> dress;
    std::istringstream            lines{std::string(text)};
    std::string                   line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string        name, gender, part;
        int32_t            number = 0;
        if (!(fields >> name >> gender >> part >> number)) {
            break;
        }
        // The name goes to the resource manager as a file of the avatar pack.
        if (!IsPlainFileName(name)) {
            MRV_LOG_WARNING("%s: %s is not a plain file name, left out", CStateAvatarShow::DRESS,
                            name.c_str());
            continue;
        }
        dress.push_back({name, static_cast<uint8_t>(gender == "boy" ? 0 : 1),
                         AvatarShowPartCode(part)});
    }
    return dress;
}

int32_t CStateAvatarShow::PartCodeOfRow(int32_t row) {
    return row >= 0 && row < PART_ROWS ? AvatarShowPartCode(kViewerPartRows[row])
                                       : AVATAR_SHOW_NO_PART;
}

CStateAvatarShow::CStateAvatarShow() = default;

CStateAvatarShow::~CStateAvatarShow() {
    DropAvatar();
    RestoreCamera();
}

void CStateAvatarShow::Initialize() {
    if (UI() != nullptr) {
        try {
            SetCurrentPack("Datas\\UI.bin");
            UI()->LoadScreen(LAYOUT);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("the avatar viewer has no screen: %s", e.what());
        }
        m_gender    = UI()->FindControlAs<Ctl2D::CCtlListCtrl>("Gender");
        m_partType  = UI()->FindControlAs<Ctl2D::CCtlListCtrl>("PartType");
        m_partModel = UI()->FindControlAs<Ctl2D::CCtlListCtrl>("PartModel");
    }
    for (Ctl2D::CCtlListCtrl* const list : {m_gender, m_partType, m_partModel}) {
        if (list != nullptr) {
            list->m_onRowClick.Add(NewDelegate(this, &CStateAvatarShow::OnRowClick));
        }
    }
    if (m_gender != nullptr) {
        m_gender->AddItem("boy");
        m_gender->AddItem("girl");
        m_gender->SelectItem(0);
    }
    OnGenderChanged(0);
    if (m_partType != nullptr) {
        for (const char* const row : kViewerPartRows) {
            m_partType->AddItem(row);
        }
    }
    UseOwnCamera();

    ResetCurrentPack();
    CDiskFile file;
    if (file.Open(DRESS)) {
        std::string text(file.GetSize(), '\0');
        text.resize(file.Read(text.data(), static_cast<uint32_t>(text.size())));
        m_dress = ParseAvatarShowDress(text);
    } else {
        MRV_LOG_INFO("the avatar viewer has no %s: its model list stays empty", DRESS);
    }
}

void CStateAvatarShow::OnRowClick(Ctl2D::CCtlEventSink* list, int32_t row) {
    if (list == m_gender) {
        OnGenderChanged(row);
    } else if (list == m_partType) {
        OnPartTypeChanged(row);
    } else if (list == m_partModel) {
        OnPartModelChanged(row);
    }
}

void CStateAvatarShow::FrameFigure(const DevRect& area, Vec3* eye, Vec3* target) {
    constexpr float SCREEN_W = 800.0f, SCREEN_H = 600.0f, ASPECT = 4.0f / 3.0f;
    const float     halfTan = std::tan(MRV_PI / 8);
    const float     height  = static_cast<float>(std::max(area.bottom - area.top, 1));
    // The distance at which the area's height shows the figure with a fifth to spare, for
    // the parts nearer the camera than its middle.
    const float distance = 1.2f * FIGURE_HEIGHT * SCREEN_H / (2.0f * halfTan * height);
    // Look past the figure so that it lands on the area's centre, not the screen's.
    const float ndcX = (area.left + area.right) / SCREEN_W - 1.0f;
    const float ndcY = 1.0f - (area.top + area.bottom) / SCREEN_H;
    const float x    = -ndcX * distance * halfTan * ASPECT;
    const float y    = FIGURE_HEIGHT / 2 - ndcY * distance * halfTan;
    *eye             = {x, y, -distance};
    *target          = {x, y, 0.0f};
}

void CStateAvatarShow::UseOwnCamera() {
    DevRect area = DEFAULT_FIGURE_AREA;
    if (UI() != nullptr) {
        if (const auto* const view = UI()->FindControlAs<Ctl2D::CCtlWindow>(FIGURE_AREA)) {
            area = {0, 0, view->GetWidth(), view->GetHeight()};
            view->RectToScreen(area);
        }
    }
    Vec3 eye{}, target{};
    FrameFigure(area, &eye, &target);
    m_camera = std::make_unique<CCamera>();
    m_camera->InitLookAt(eye, target);
    if (g_pCameraMgr != nullptr) {
        m_previousCamera = g_pCameraMgr->GetCurrentCamera();
        g_pCameraMgr->ChangeCamera(m_camera.get());
    }
}

void CStateAvatarShow::RestoreCamera() {
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->GiveBack(m_camera.get(), m_previousCamera);
    }
    m_camera.reset();
}

void CStateAvatarShow::MainStep() {
    if (g_pInputMgr != nullptr && g_pInputMgr->IsKeyPressed(KC_ESCAPE)) {
        SetStep(StateStep::Leaving);
    }
}

void CStateAvatarShow::Exit() {
    if (IState::States() != nullptr) {
        IState::States()->RequestState(kViewerMenuState);
    }
    DropAvatar();
    RestoreCamera();
}

void CStateAvatarShow::DropAvatar() {
    delete m_avatar;  // leaves the scene root
    m_avatar = nullptr;
}

void CStateAvatarShow::OnGenderChanged(int32_t row) {
    DropAvatar();
    const ViewerDefault& look = kViewerDefaults[row != 0 ? 1 : 0];
    if (g_pResourceMgr != nullptr) {
        SetCurrentPack("datas\\avatar.bin");
        CHierarchyResource* const skeleton = g_pResourceMgr->GetHierarchy(look.skeleton);
        m_avatar                           = CreateAvatarModel(skeleton);
        if (skeleton != nullptr) {
            skeleton->Release();
        }
        for (const ViewerPartWord& part : kViewerDefaultParts) {
            if (m_avatar == nullptr) {
                break;
            }
            CMeshResource* const mesh =
                g_pResourceMgr->GetMesh(std::string(look.prefix) + part.word);
            m_avatar->SetPart(part.code, mesh, false, 0);
            if (mesh != nullptr) {
                mesh->Release();
            }
        }
        ResetCurrentPack();
    }
    if (m_avatar != nullptr && g_pSceneMgr != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_avatar);
    }
    if (m_partModel != nullptr) {
        m_partModel->DeleteAllItems();
    }
}

void CStateAvatarShow::OnPartTypeChanged(int32_t row) {
    if (m_partModel == nullptr) {
        return;
    }
    const uint8_t female = m_gender != nullptr && m_gender->GetCurSel() > 0 ? 1 : 0;
    const int32_t code   = PartCodeOfRow(row);
    m_partModel->DeleteAllItems();
    for (const SAvatarShowDress& entry : m_dress) {
        if (entry.partCode == code && entry.female == female) {
            m_partModel->AddItem(entry.name.c_str());
        }
    }
}

void CStateAvatarShow::OnPartModelChanged(int32_t row) {
    if (m_partModel == nullptr || m_avatar == nullptr || g_pResourceMgr == nullptr) {
        return;
    }
    std::string name;
    if (!m_partModel->GetCellText(row, 0, &name)) {
        return;
    }
    const int32_t code = PartCodeOfRow(m_partType != nullptr ? m_partType->GetCurSel() : -1);
    if (code == AVATAR_SHOW_NO_PART) {
        return;
    }
    SetCurrentPack("datas\\avatar.bin");
    CMeshResource* const mesh = g_pResourceMgr->GetMesh(name);
    m_avatar->SetPart(code, mesh, false, 0);
    if (mesh != nullptr) {
        mesh->Release();
    }
    ResetCurrentPack();
}
