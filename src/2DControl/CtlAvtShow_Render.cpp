#include "2DControl/CtlAvtShow.h"

// The preview's frame: Update keeps the figures moving (the special idles, the couple
// choreography, the pet and baby motions) and asks for a motion only when a player has stopped;
// Render frames the scene root by view mode, close-up kind, worn special items and the shown
// item, turns and zooms it, and draws the models into the control's rectangle.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "2DControl/CtlLabel.h"
#include "2DControl/UISpriteBatch.h"
#include "2DControl/UITime.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/InputKeys.h"
#include "system/HierarchyResource.h"
#include "system/InputMgrDInput.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "world/EffectMgr.h"

namespace Ctl2D {

namespace {

constexpr float   kAvtDegrees    = 0.017453292f;
constexpr int32_t kAvtScreenW    = 800;
constexpr int32_t kAvtScreenH    = 600;
constexpr int32_t kAvtJointFirst = 76;

// The figures' materials and the effects turn blending off and change the first texture stage:
// the controls drawn after them need the screen's own states, viewport and camera back, or their
// texts and rounded corners come out on black.
class CScreenStates {
public:
    CScreenStates() : m_device(g_pRenderSys->GetDevice()) {
        if (m_device == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < kStates; ++i) {
            m_states[i] = m_device->GetRenderState(static_cast<RenderState>(i));
        }
        for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
            for (uint32_t i = 0; i < kStageStates; ++i) {
                m_stages[stage][i] =
                    m_device->GetTextureStageState(stage, static_cast<TextureStageState>(i));
            }
        }
    }
    ~CScreenStates() {
        if (m_device != nullptr) {
            for (uint32_t i = 0; i < kStates; ++i) {
                m_device->SetRenderState(static_cast<RenderState>(i), m_states[i]);
            }
            for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
                for (uint32_t i = 0; i < kStageStates; ++i) {
                    m_device->SetTextureStageState(stage, static_cast<TextureStageState>(i),
                                                   m_stages[stage][i]);
                }
            }
        }
        Viewport screen;
        screen.width  = kAvtScreenW;
        screen.height = kAvtScreenH;
        g_pRenderSys->SetViewport(screen);
        g_pRenderSys->SetViewTransform(MatrixIdentity());
        const Matrix ortho = MatrixOrthoOffCenterLH(0, 800, 600, 0, -1024, 1024);
        g_pRenderSys->SetProjectionTransform(&ortho);
    }
    CScreenStates(const CScreenStates&)            = delete;
    CScreenStates& operator=(const CScreenStates&) = delete;

private:
    static constexpr auto kStates      = static_cast<uint32_t>(RenderState::Count);
    static constexpr auto kStageStates = static_cast<uint32_t>(TextureStageState::Count);
    CRenderDevice*        m_device;
    uint32_t              m_states[kStates]                      = {};
    uint32_t              m_stages[DEV_MAX_STAGES][kStageStates] = {};
};

struct SpecialIdle {
    int32_t flag, category;
};
// In the order they are tested: the first worn flag wins.
constexpr SpecialIdle kSpecialIdles[] = {
    {0, 102},  {1, 46},   {3, 50},   {4, 108},  {5, 127},  {6, 130},  {7, 144},
    {8, 146},  {12, 134}, {9, 132},  {10, 138}, {11, 140}, {13, 110}, {14, 125},
    {15, 114}, {16, 116}, {17, 118}, {18, 120}, {19, 123}, {20, 52},  {21, 54},
};

struct Frame {
    Vec3  position;
    float scale;
};

// Part close-up frames by slot: male position, female position, scale, female x scale.
struct CloseUpFrame {
    Vec3  male, female;
    float scale, femaleX;
};
constexpr CloseUpFrame kCloseUps[22] = {
    {{0, -550, 0}, {0, -500, 0}, 9.0f, 9.0f},   {{0, -550, 0}, {0, -500, 0}, 9.0f, 9.0f},
    {{0, -240, 0}, {0, -220, 0}, 5.5f, 5.5f},   {{0, -150, 0}, {0, -150, 0}, 5.5f, 5.5f},
    {{0, -400, 0}, {0, -360, 0}, 10.0f, 10.0f}, {{20, -50, 0}, {15, -60, 0}, 5.8f, 6.5f},
    {{0, -600, 0}, {0, -550, 0}, 10.0f, 10.0f}, {{0, -600, 0}, {0, -550, 0}, 10.0f, 10.0f},
    {{0, -150, 0}, {0, -150, 0}, 3.0f, 3.0f},   {{0, -500, 0}, {0, -450, 0}, 10.0f, 10.0f},
    {{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},         {{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
    {{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},         {{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
    {{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},         {{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
    {{0, -400, 0}, {0, -360, 0}, 10.0f, 10.0f}, {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},
    {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},         {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},
    {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},         {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},
};

// Pet part frames by slot 0..5 (later slots have scale 0): general, level 1, level 2, level 3.
constexpr Frame kPetFrames[4][6] = {
    {{{0, -120, 0}, 7.7f}, {{0, -62, 0}, 13.6f}, {{-15, -370, 0}, 50}, {{-15, -370, 0}, 50},
     {{0, -66, 0}, 15}, {{0, -66, 0}, 15}},
    {{{0, -115, 0}, 7.5f}, {{0, -62, 0}, 13.6f}, {{-15, -370, 0}, 50}, {{-15, -370, 0}, 50},
     {{0, -66, 0}, 15}, {{0, -66, 0}, 15}},
    {{{-17, -192, 0}, 7.0f}, {{0, -62, 0}, 13.6f}, {{-15, -370, 0}, 50}, {{-15, -370, 0}, 50},
     {{0, -66, 0}, 15}, {{0, -66, 0}, 15}},
    {{{-5.5f, -327, 0}, 7.5f}, {{-10, -160, 0}, 5.6f}, {{-15, -370, 0}, 50}, {{-15, -370, 0}, 50},
     {{-10, -25, 0}, 5.5f}, {{-10, -25, 0}, 5.5f}},
};

Frame PetFrame(int32_t table, int32_t slot) {
    if (slot < 0 || slot > 5) {
        return {{0, 0, 0}, 0};
    }
    return kPetFrames[table][slot];
}

// Per-item frames of single items; the items without a row use their part's frame.
struct ItemFrame {
    int32_t code;
    Frame   frame;
};
constexpr ItemFrame kItemFrames[] = {
    {4414, {{0, -40, 0}, 7.0f}},         {7000, {{1, -110, 2}, 4.0f}},
    {7050, {{-55, -500, 35}, 9.5f}},     {7115, {{-72, -562.5f, 22.5f}, 10.8f}},
    {7200, {{-60, -450, 0}, 8.0f}},      {20074, {{-7, -642, 0}, 9.2f}},
    {22200, {{30, -400, 0}, 7.5f}},      {24213, {{25, -800, 0}, 11.5f}},
    {26197, {{4.5f, -175, 0}, 5.5f}},    {28932, {{0, -80, 0}, 2.0f}},
    {29630, {{0, -60, 0}, 2.0f}},
};

// The placement tuning of the tuning rows: x, y, z, scale, moved by keys while they are held,
// in steps of a coarse and a fine size.
float g_tuning[4]  = {};
float g_tuneCoarse = 0.5f;
float g_tuneFine   = 0.01f;

void ReadTuningKeys() {
    if (g_pInputMgr == nullptr) {
        return;
    }
    const auto held = [](uint8_t key) { return g_pInputMgr->IsKeyDown(key); };
    struct Step {
        uint8_t key;
        int     value;
        float   by;
    };
    const Step steps[] = {{KC_O, 3, 5 * g_tuneFine},    {KC_P, 3, -5 * g_tuneFine},
                          {KC_UP, 1, 5 * g_tuneCoarse}, {KC_DOWN, 1, -5 * g_tuneCoarse},
                          {KC_LEFT, 0, -g_tuneCoarse},  {KC_RIGHT, 0, g_tuneCoarse},
                          {KC_A, 2, -g_tuneCoarse},     {KC_Z, 2, g_tuneCoarse}};
    for (const Step& step : steps) {
        if (held(step.key)) {
            g_tuning[step.value] += step.by;
        }
    }
    const struct {
        uint8_t key;
        float   coarse, fine;
    } sizes[] = {{KC_1, 0.5f, 0.01f}, {KC_2, 2, 0.1f}, {KC_3, 10, 0.5f}, {KC_4, 50, 1.0f}};
    for (const auto& size : sizes) {
        if (held(size.key)) {
            g_tuneCoarse = size.coarse;
            g_tuneFine   = size.fine;
        }
    }
}

// The couple choreography's joint motion, shared by every preview: 0, 1 or 2.
int32_t g_pairCounter = 0;

// The motion library's motions, each with a reference of the preview's own. Where the library
// is not loaded or has no motion for a category (the sample data covers a few names), the avatar
// pack's idle or dance of the figure's gender.
class CPackMotions final : public IAvtShowMotions {
public:
    CMotionResource* RandomMotion(int32_t category, bool male) override {
        if (g_pMotionLib != nullptr) {
            if (CMotionResource* const motion = g_pMotionLib->GetRandomMotion(category, male)) {
                return Held(motion);
            }
        }
        if (g_pResourceMgr == nullptr) {
            return nullptr;
        }
        const bool idle = category == 0 || category == 3 || category == 21 ||
                          std::any_of(std::begin(kSpecialIdles), std::end(kSpecialIdles),
                                      [&](const SpecialIdle& s) { return s.category == category; });
        SetCurrentPack("Datas\\Avatar.bin");
        const char* const name = male ? (idle ? "male_idle.mot" : "male_dance.mot")
                                      : (idle ? "female_idle.mot" : "female_dance.mot");
        return g_pResourceMgr->GetMotion(name);
    }
    CMotionResource* RandomKindMotion(int32_t action, int32_t petKind) override {
        return g_pMotionLib != nullptr && petKind >= 0
                   ? Held(g_pMotionLib->GetRandomKindMotion(action, static_cast<uint32_t>(petKind)))
                   : nullptr;
    }
    // The pet's motion for an action, by the motion library's name, from the caller's pack.
    CMotionResource* PetMotion(int32_t action, int32_t petKind, int32_t level) override {
        if (g_pMotionLib == nullptr || g_pResourceMgr == nullptr || action < 0 || action > 255 ||
            petKind < 0 || level < 0 || level > 255) {
            return nullptr;
        }
        const std::string name = g_pMotionLib->GetPetMotionName(
            static_cast<uint8_t>(action), static_cast<uint32_t>(petKind),
            static_cast<uint8_t>(level), false);
        return name.empty() ? nullptr : g_pResourceMgr->GetMotion(name);
    }
    CMotionResource* RandomBabyMotion(int32_t action, int32_t babyKind) override {
        return g_pMotionLib != nullptr ? Held(g_pMotionLib->GetRandomBabyMotion(action, babyKind))
                                       : nullptr;
    }

private:
    static CMotionResource* Held(CMotionResource* motion) {
        return motion != nullptr ? static_cast<CMotionResource*>(motion->Acquire()) : nullptr;
    }
};

CPackMotions     g_packMotions;
IAvtShowMotions* g_motions = &g_packMotions;

bool IsIdle(CAvatarModel* model) {
    return model != nullptr && model->GetHierarchy() != nullptr &&
           !model->GetHierarchy()->GetMotionPlayer()->IsPlaying();
}

// Plays a motion on the model, which keeps the reference; a missing motion changes nothing.
// With restart the new motion blends in from the pose showing instead of cutting to it.
void PlayOn(CAvatarModel* model, CMotionResource* motion, bool loop, uint8_t restart) {
    if (model == nullptr || motion == nullptr) {
        return;
    }
    model->PlayMotion(motion, loop ? 1 : 0, restart, 0, 0, -1, -1);
    model->HoldMotion(motion);
}

constexpr uint8_t kAvatarRestart = 1;  // the avatars' motions always blend in

int32_t StateId() {
    return CCtlAvtShow::s_currentStateId != nullptr ? CCtlAvtShow::s_currentStateId() : 0;
}

bool HasAnyPart(const CAvatarModel* model, int32_t lastSlot, int32_t* first) {
    for (int32_t slot = 0; slot <= lastSlot; ++slot) {
        if (model->GetPart(slot) != nullptr) {
            *first = slot;
            return true;
        }
    }
    return false;
}

Frame PartFrame(int32_t slot, bool male) {
    const CloseUpFrame& row = kCloseUps[slot];
    return male ? Frame{row.male, row.scale} : Frame{row.female, row.femaleX};
}

// How a figure or one of its parts lies in its model's space: the height of its middle above the
// model's origin, its height and its width.
struct Extent {
    float middle, height, width;
};

// The sample dancers' parts by slot as the item view turns them, over the soles: the head's items,
// the glasses, the coat with its sleeves, the trousers, the hands, the shoes and the wings; any
// other slot is framed as the whole figure. A dress, in the coat's slot, comes with the legs under
// it.
Extent PartExtent(int32_t slot, bool dress) {
    switch (slot) {
        case 0:
        case 1:
        case 6:
            return {63, 16, 10};
        case 7:
            return {62, 6, 8};
        case 2:
            return dress ? Extent{32, 64, 16} : Extent{44, 28, 14};
        case 3:
            return {20, 40, 12};
        case 4:
            return {32, 8, 14};
        case 5:
            return {2, 6, 12};
        case 8:
            return {50, 36, 30};
        default:
            return {35, 70, 20};
    }
}

// A figure stands about twice its hip height tall, its soles where its model is placed.
bool StandingSpan(CAvatarModel& model, Extent* span) {
    const CHierarchyResource* const skeleton = model.GetHierarchy();
    if (skeleton == nullptr || skeleton->GetBoneCount() == 0) {
        return false;
    }
    const float hip = skeleton->GetRestMatrix(0).m[3][1];
    if (!(hip > 0.0f)) {
        return false;
    }
    const float scale  = std::abs(model.GetLocalScale().y);
    const float height = 2.0f * hip * scale;
    *span              = {model.GetLocalPosition().y + height * 0.5f, height, height * 0.5f};
    return true;
}

constexpr float   kItemShare  = 0.8f;   // of the box an item alone takes
constexpr float   kNearestEye = 50.0f;  // a tiny part is not looked at from inside
constexpr int32_t kDressKind  = 50;     // a man's dress; a woman's is 150

// A layout's size and scale can put an edge past the int range (a negative width read as
// unsigned): the edge holds at the range's end; a NaN scale gives 0.
int32_t ScreenEdge(float at) {
    constexpr float LIMIT = 2147483520.0f;  // the largest float below 2^31
    return std::isnan(at) ? 0 : static_cast<int32_t>(std::clamp(at, -LIMIT, LIMIT));
}

}  // namespace

void CCtlAvtShow::SetMotions(IAvtShowMotions* motions) {
    g_motions = motions != nullptr ? motions : &g_packMotions;
}

IAvtShowMotions* CCtlAvtShow::GetDefaultMotions() {
    return &g_packMotions;
}

int32_t CCtlAvtShow::GetPairCounter() {
    return g_pairCounter;
}

void CCtlAvtShow::SetPairCounter(int32_t counter) {
    g_pairCounter = counter;
}

// --- Update ---------------------------------------------------------------------------------

void CCtlAvtShow::Tick() {
    CCtlPicture::Tick();
    if (mainModel != nullptr) {
        UpdateMotions();
    }
    if (m_itemPicture) {
        m_itemPicture->Update();
    }
    if (m_effectBackdrop) {
        m_effectBackdrop->Update();
    }
    const auto w = static_cast<float>(static_cast<uint32_t>(GetWidth()));
    const auto h = static_cast<float>(static_cast<uint32_t>(GetHeight()));
    screenRect.left   = ScreenEdge(m_x - w * (m_scaleX - 1) * 0.5f);
    screenRect.top    = ScreenEdge(m_y - h * (m_scaleY - 1) * 0.5f);
    screenRect.right  = ScreenEdge(w * m_scaleX + m_x);
    screenRect.bottom = ScreenEdge(h * m_scaleY + m_y);
}

void CCtlAvtShow::UpdateMotions() {
    const int32_t idle  = StateId() == MALL_STATE ? 21 : 3;
    const uint8_t* flags = mainModel->specialWear;
    for (const SpecialIdle& row : kSpecialIdles) {
        if ((motionCategory == 3 || motionCategory == 21) && flags[row.flag] != 0) {
            motionCategory = row.category;
        } else if (motionCategory == row.category && flags[row.flag] == 0) {
            motionCategory = idle;
        }
    }
    if (viewMode == 2 && animate != 0 && IsIdle(mainModel)) {
        PlayOn(mainModel, g_motions->RandomMotion(motionCategory, mainIsMale != 0), false,
               kAvatarRestart);
    }
    if (viewMode == 5) {
        PlayPetOrBabyAlone(false);
    } else if (animate != 0) {
        switch (viewMode) {
        case 3:
        case 11: {
            const bool male       = viewMode == 3 && mainIsMale != 0;
            const bool secondMale = viewMode == 3 && mainIsMale == 0;
            if (IsIdle(mainModel)) {
                PlayOn(mainModel, g_motions->RandomMotion(motionCategory, male), true,
                       kAvatarRestart);
            }
            if (IsIdle(secondModel)) {
                PlayOn(secondModel, g_motions->RandomMotion(motionCategory, secondMale), true,
                       kAvatarRestart);
            }
            break;
        }
        case 8:
            if (mainIsMale != secondIsMale) {
                PlayCoupleChoreography();
                break;
            }
            [[fallthrough]];
        case 9:
            if (IsIdle(mainModel)) {
                PlayOn(mainModel, g_motions->RandomMotion(motionCategory, mainIsMale != 0), true,
                       kAvatarRestart);
            }
            if (IsIdle(secondModel)) {
                PlayOn(secondModel, g_motions->RandomMotion(motionCategory + 1, secondIsMale != 0),
                       true, kAvatarRestart);
            }
            break;
        case 7:
            if (IsIdle(mainModel)) {
                PlayOn(mainModel, g_motions->RandomMotion(motionCategory, mainIsMale != 0), false,
                       kAvatarRestart);
            }
            if (IsIdle(petModel)) {
                if (petKind >= 1000122) {
                    SetCurrentPack("Datas\\petmotion.bin");
                    PlayOn(petModel, g_motions->PetMotion(0, petKind, petLevel), false,
                           motionRestart);
                } else if (CMotionResource* const motion = g_motions->RandomKindMotion(0, petKind)) {
                    petModel->PlayMotion(motion,
                                         petModel->GetHierarchy()->GetMotionPlayer()->m_loop,
                                         motionRestart, 0, 0, -1, -1);
                    petModel->HoldMotion(motion);
                }
            }
            if (IsIdle(babyModel) && babyKind >= 1100000 && babyKind <= 1109999) {
                SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
                PlayOn(babyModel, g_motions->RandomBabyMotion(babyAction, babyKind), false,
                       motionRestart);
            }
            break;
        default:
            break;
        }
    }
    if (viewMode == 5) {
        PlayPetOrBabyAlone(true);
    }
}

void CCtlAvtShow::PlayPetOrBabyAlone(bool anyKind) {
    if (!IsIdle(mainModel)) {
        return;
    }
    if (petMotionOn != 0) {
        if (!anyKind && petKind < 1000120) {
            PlayOn(mainModel, g_motions->RandomKindMotion(petAction, petKind), false,
                   motionRestart);
        } else if (anyKind || petKind >= 1000122) {
            SetCurrentPack("Datas\\petmotion.bin");
            PlayOn(mainModel, g_motions->PetMotion(petAction, petKind, petLevel), false,
                   motionRestart);
        }
    } else if (babyMotionOn != 0) {
        SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
        PlayOn(mainModel, g_motions->RandomBabyMotion(babyAction, babyKind), false, motionRestart);
    }
}

// Both figures alternate between a joint motion (76, 77, 78 in turn, shared by every preview)
// standing together and an idle standing apart; neither waits for the other.
void CCtlAvtShow::PlayCoupleChoreography() {
    if (IsIdle(mainModel)) {
        RestartMain();
        pairPhaseSecond = pairPhaseMain == 0 ? 1 : 0;
        RestartSecond(true);
    } else if (IsIdle(secondModel)) {
        RestartSecond(false);
        pairPhaseMain = pairPhaseSecond == 0 ? 1 : 0;
        const bool together = pairPhaseMain == 0;
        RestartMain();
        if (together) {
            g_pairCounter = (g_pairCounter + 1) % 3;
        }
    }
}

void CCtlAvtShow::RestartMain() {
    if (pairPhaseMain == 0) {
        mainModel->SetPositionXYZ(0, -37, 0);
        PlayOn(mainModel, g_motions->RandomMotion(kAvtJointFirst + g_pairCounter, mainIsMale != 0),
               false, kAvatarRestart);
        pairPhaseMain = 1;
    } else {
        mainModel->SetPositionXYZ(-9, -37, 0);
        PlayOn(mainModel, g_motions->RandomMotion(0, mainIsMale != 0), false, kAvatarRestart);
        pairPhaseMain = 0;
    }
}

void CCtlAvtShow::RestartSecond(bool mainWasIdle) {
    if (secondModel == nullptr) {
        return;
    }
    const bool male = mainIsMale == 0;
    if (pairPhaseSecond == 0) {
        secondModel->SetPositionXYZ(0, -37, 0);
        PlayOn(secondModel, g_motions->RandomMotion(kAvtJointFirst + g_pairCounter, male), false,
               kAvatarRestart);
        pairPhaseSecond = 1;
        if (mainWasIdle) {
            g_pairCounter = (g_pairCounter + 1) % 3;
        }
    } else {
        secondModel->SetPositionXYZ(15, -37, 0);
        PlayOn(secondModel, g_motions->RandomMotion(0, male), false, kAvatarRestart);
        pairPhaseSecond = 0;
    }
}

// --- Render ---------------------------------------------------------------------------------

bool CCtlAvtShow::FrameRoot(Vec3* position, Vec3* scale) {
    const auto uniform = [&](Frame frame) {
        *position = frame.position;
        *scale    = {frame.scale, frame.scale, frame.scale};
        return true;
    };
    const bool     male  = mainIsMale != 0;
    const bool     mall  = StateId() == MALL_STATE;
    const uint8_t* flags = mainModel->specialWear;
    if (propCloseUp != 0) {
        return viewMode == 6 ? uniform({{0, 647, 0}, 18}) : uniform({{0, 196, 0}, 5.5f});
    }
    switch (viewMode) {
    case 0: {
        if (closeUpKind != NO_CLOSE_UP) {
            if (closeUpKind > 21 || mainModel->GetPart(closeUpKind) == nullptr) {
                return false;
            }
            const CloseUpFrame& row = kCloseUps[closeUpKind];
            *position = male ? row.male : row.female;
            *scale    = male ? Vec3{row.scale, row.scale, row.scale}
                             : Vec3{row.femaleX, row.scale, row.scale};
            return true;
        }
        int32_t first = 0;
        if (!HasAnyPart(mainModel, 20, &first)) {
            return false;
        }
        const int32_t code = lastItemCode;
        if ((code == 17697 || code == 17698 || code == 21141 || code == 21142) && !mall) {
            return uniform({{0, -100, 0}, 3.0f});
        }
        if (code == 23268 || code == 23269) {
            Frame frame = PartFrame(first, male);
            frame.position.x -= 18;
            frame.position.y += 88;
            frame.scale = 2.0f;
            return uniform(frame);
        }
        if ((code >= 28355 && code <= 28358) || code == 28473 || code == 28474) {
            pitch = 90;
            yaw   = -30;
            return uniform({{0, -20, 0}, 1.5f});
        }
        if (code == 25793 || code == 25794) {
            return uniform({{g_tuning[0], g_tuning[1] - 360, g_tuning[2]}, g_tuning[3] + 10});
        }
        for (const ItemFrame& row : kItemFrames) {
            if (row.code == code) {
                return uniform(row.frame);
            }
        }
        return uniform(PartFrame(first, male));
    }
    case 1:
    case 3:
    case 8:
    case 9:
    case 10:
    case 11:
        return uniform({m_rootOffset, rootScale});
    case 2: {
        const auto any = [&](std::initializer_list<int32_t> list) {
            return std::any_of(list.begin(), list.end(), [&](int32_t f) { return flags[f] != 0; });
        };
        if (any({1, 3, 4, 13, 15, 16})) {
            return mall ? uniform({{-47, -7.5f, 0}, 0.75f}) : uniform({{0, -50, 80}, 2.5f});
        }
        if (!mall && any({5, 10, 11})) {
            return uniform({{0, 0, 0}, 1.9f});
        }
        if (!mall && any({9, 12})) {
            return uniform({{0, -10, 0}, 1.7f});
        }
        return uniform({m_rootOffset, rootScale});
    }
    case 4: {
        int32_t slot = closeUpKind;
        if (slot != NO_CLOSE_UP) {
            if (slot > 12 || mainModel->GetPart(slot) == nullptr) {
                return false;
            }
            return uniform(PetFrame(0, slot));
        }
        if (!HasAnyPart(mainModel, 12, &slot)) {
            return false;
        }
        Frame frame = PetFrame(0, slot);
        if (lastItemCode >= 1053000 && lastItemCode <= 1053999) {
            const CPetDressInfo& dress = FindPetDressInfo(lastItemCode);
            if ((dress.animalKind == 21 || dress.animalKind == 22) &&
                (dress.partKind == 0 || dress.partKind == 1 || dress.partKind == 5)) {
                frame = PetFrame(3, slot);
            }
        }
        if (shownPet != nullptr && (shownPet->kind == 1000123 || shownPet->kind == 1000122) &&
            shownPet->stage >= 1 && shownPet->stage <= 3) {
            frame = PetFrame(shownPet->stage, slot);
        }
        return uniform(frame);
    }
    case 5:
        return lastItemCode == 1000307 ? uniform({{0, -50, 0}, 3.0f})
                                       : uniform({m_rootOffset, rootScale});
    case 7:
        return flags[1] != 0 ? uniform({{2, -12.5f, 0}, 2.25f}) : uniform({{-15, 0, 0}, 2.6f});
    default:
        return false;
    }
}

bool CCtlAvtShow::Render(CCtlSprite* parent) {
    if (!CCtlPicture::Render(parent)) {
        return false;
    }
    if (mainModel != nullptr) {
        ReadTuningKeys();
        PlaceRoot();
        if (autoTurnLast != -1) {
            auto stamp = static_cast<uint32_t>(autoTurnLast);
            if (UINowMs() - stamp >= autoTurnInterval) {
                autoTurnLast = static_cast<int32_t>(UINowMs());
                RotateStep();
            }
        }
        TurnRoot();
        DrawModels();
    }
    DrawEffect();
    if (m_itemPicture) {
        m_itemPicture->Render(this);
    }
    if (m_effectBackdrop) {
        m_effectBackdrop->Render(parent);
    }
    return true;
}

void CCtlAvtShow::PlaceRoot() {
    Vec3 position{}, scale{};
    if (FrameRoot(&position, &scale)) {
        m_sceneRoot->SetPositionXYZ(position.x, position.y, position.z);
        m_frameScale = scale;
    }
}

void CCtlAvtShow::TurnRoot() {
    m_sceneRoot->SetRotation(QuatMultiply(QuatRotationAxis({0, 1, 0}, yaw * kAvtDegrees),
                                          QuatRotationAxis({1, 0, 0}, pitch * kAvtDegrees)));
    // The zoom scales this frame's framing, so a view without framing keeps its size.
    m_sceneRoot->SetScale(m_frameScale.x * zoom, m_frameScale.y * zoom, m_frameScale.z * zoom);
    m_sceneRoot->UpdateWorldTransform(false);
}

bool CCtlAvtShow::DrawFigures() {
    if (mainModel == nullptr) {
        return false;
    }
    PlaceRoot();
    TurnRoot();
    DrawShownModels();
    return true;
}

void CCtlAvtShow::DrawShownModels() {
    const auto draw = [](CAvatarModel* model) {
        if (model != nullptr) {
            model->DrawParts();
        }
    };
    draw(mainModel);
    if (viewMode == 5) {
        draw(attachedModel);
    }
    if (viewMode == 3 || viewMode == 11 || viewMode == 8 || viewMode == 9) {
        draw(secondModel);
        if (secondModel != nullptr) {
            draw(secondModel->attachedModelA);
        }
    }
    if (viewMode == 7) {
        CAvatarModel* const companion = petModel != nullptr ? petModel : babyModel;
        draw(companion);
        if (companion != nullptr) {
            draw(attachedModel);
        }
    }
    draw(mainModel->attachedModelA);
}

void CCtlAvtShow::DrawModels() {
    float origin[2] = {};
    GetScreenPos(origin);
    const int32_t left   = static_cast<int32_t>(origin[0]);
    const int32_t top    = static_cast<int32_t>(origin[1]);
    const int32_t width  = screenRect.right - screenRect.left;
    const int32_t height = screenRect.bottom - screenRect.top;
    if (g_pRenderSys == nullptr || width <= 0 || height <= 0 || left < 0 || top < 0 ||
        left + width > kAvtScreenW || top + height > kAvtScreenH) {
        return;
    }
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->Flush();  // the control's picture under the figures
    }
    const CScreenStates keep;
    Viewport viewport;
    viewport.x      = static_cast<uint32_t>(left);
    viewport.y      = static_cast<uint32_t>(top);
    viewport.width  = static_cast<uint32_t>(width);
    viewport.height = static_cast<uint32_t>(height);
    g_pRenderSys->SetViewport(viewport);
    // The camera of the 2D effect display: one unit is 1.25 pixels at the scene root.
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    const float factor   = viewFactor > 0.0f ? viewFactor : 1.0f;  // never on the target itself
    Vec3        target   = viewOffset;
    float       distance = 1000.0f * factor;
    FitCamera(w, h, &target, &distance);
    const Vec3 eye{target.x, target.y, target.z - distance};
    g_pRenderSys->SetViewTransform(MatrixLookAtLH(eye, target, {0, 1, 0}));
    // A far framing keeps its figure inside the far plane.
    const float  far        = std::max(5000.0f, 2.0f * distance);
    const Matrix projection = AvtShowProjection(w / 80.0f, h / 80.0f, 10.0f, far);
    g_pRenderSys->SetProjectionTransform(&projection);
    g_pRenderSys->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    g_pRenderSys->SetDepth(true, true);
    RenderLightDesc light;
    light.kind      = 1;  // directional: a point light at the origin with no range lights nothing
    light.diffuse   = {1, 1, 1, 1};
    light.direction = {0.3f, -0.4f, 1.0f};
    g_pRenderSys->SetLight(0, &light);
    g_pRenderSys->SetAmbient(0x60, 0x60, 0x60);
    g_pRenderSys->SetLighting(true);
    // The framings scale the root up to tenfold: unscaled normals would light the figure white.
    g_pRenderSys->SetNormalizeNormals(true);

    DrawShownModels();
    g_pRenderSys->SetLighting(false);
}

bool CCtlAvtShow::FitCamera(float width, float height, Vec3* target, float* distance) const {
    const bool item = m_itemAlone && viewMode == 0 && propCloseUp == 0;
    if ((!item && !(standingShare > 0.0f)) || mainModel == nullptr) {
        return false;
    }
    const Vec3  root  = m_sceneRoot->GetLocalPosition();
    const float scale = std::abs(m_frameScale.y * zoom);
    Extent      span{};
    if (item) {
        int32_t slot = closeUpKind;
        if (slot == NO_CLOSE_UP && !HasAnyPart(mainModel, 20, &slot)) {
            return false;
        }
        span = PartExtent(slot, FindDressInfo(m_garment).partKind % 100 == kDressKind);
    } else if (!StandingSpan(*mainModel, &span)) {
        return false;
    }
    const float share = item ? kItemShare : standingShare;
    // What a distance d shows is d * w / 800 across and d * h / 800 high (the projection).
    const float across = span.width * scale * 800.0f / (share * width);
    const float high   = span.height * scale * 800.0f / (share * height);
    *target            = {item ? root.x : viewOffset.x, root.y + span.middle * scale, root.z};
    *distance          = std::max(std::max(across, high), kNearestEye);
    return true;
}

void CCtlAvtShow::DrawEffect() {
    if (g_pEffectMgr == nullptr || g_pRenderSys == nullptr || m_effect.IsFinished()) {
        return;
    }
    float origin[2] = {};
    GetScreenPos(origin);
    const int32_t left   = static_cast<int32_t>(origin[0]);
    const int32_t top    = static_cast<int32_t>(origin[1]);
    const int32_t width  = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > kAvtScreenW ||
        top + height > kAvtScreenH) {
        return;
    }
    // The effect follows the control wherever its parents have moved it.
    m_effect.SetParentMatrix({left, top, left + width, top + height});
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->Flush();  // the control's picture under the effect
    }
    const CScreenStates keep;
    Viewport            area;
    area.x      = static_cast<uint32_t>(left);
    area.y      = static_cast<uint32_t>(top);
    area.width  = static_cast<uint32_t>(width);
    area.height = static_cast<uint32_t>(height);
    g_pRenderSys->SetViewport(area);
    // The scene behind the screen hides nothing.
    g_pRenderSys->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    g_pEffectMgr->Render(5, &m_effect);
}

}  // namespace Ctl2D
