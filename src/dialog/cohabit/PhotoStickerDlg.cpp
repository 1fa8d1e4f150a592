#include "dialog/cohabit/PhotoStickerDlg.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "dialog/ChatListView.h"
#include "dialog/ExpressionPicker.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/cohabit/CohabitDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/ExpressionPanel.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

constexpr float   HOST_START[3]       = {-13.0f, -5.0f, 0.0f};
constexpr float   PARTNER_START[3]    = {23.0f, -5.0f, 0.0f};
constexpr int32_t CATEGORY_BUTTONS    = 16;
constexpr int32_t HIDDEN_CATEGORIES[] = {4, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint8_t PHOTO_VIEW_MODE     = 10;
// Both figures share the photo's frame, drawn about as large as the photo draws them.
constexpr float PHOTO_VIEW_MAGNIFICATION = 4.0f;
constexpr float PHOTO_VIEW_LIFT          = 0.2f;
constexpr float PHOTO_VIEW_ZOOM          = 1.0f;

PhotoBody BodyOf(const CPlayerInfo& player) {
    return {player.gender, player.figureValue, player.skinTone};
}

Ctl2D::CCtlAvtShow* Figure(const char* name) {
    return dynamic_cast<Ctl2D::CCtlAvtShow*>(cohabit::Find(name));
}

Ctl2D::CCtlLabel* Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(cohabit::Find(name));
}

// A button's number: its "value" attribute, else the number its name ends with.
int32_t ButtonValue(const Ctl2D::CCtlEventSink* button, int32_t fallback) {
    if (button == nullptr || button->GetValue().empty()) {
        return fallback;
    }
    const std::string& text  = button->GetValue();
    int32_t            value = fallback;
    const auto [end, error]  = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : fallback;
}

void ShowPicture(const std::string& label, const TexFrame& frame) {
    Ctl2D::CCtlLabel* const target = Label(label);
    if (target == nullptr) {
        return;
    }
    const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
}

std::string BackgroundName(int32_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "PhotoSticker\\PS_BG_%d.an", index);
    return name;
}

}  // namespace

CPhotoStickerDlg::CPhotoStickerDlg(uint8_t mode, const CPlayerInfo& own, const CPlayerInfo& other)
    : m_mode(mode != 0 ? 1 : 0),
      m_own(own),
      m_other(other),
      m_ownBody(BodyOf(own)),
      m_otherBody(BodyOf(other)),
      m_poseCount(PhotoPoseCount(own.gender)) {
    SetEffectFlags(true, true, true);
    for (size_t k = 0; k < PHOTO_PART_SLOTS; ++k) {
        m_ownLook.codes[k]   = own.worn[k];
        m_otherLook.codes[k] = other.worn[k];
    }
    for (auto* look : {&m_ownLook, &m_otherLook}) {
        const uint8_t gender =
            look == &m_ownLook ? PhotoGender(own.gender) : PhotoGender(other.gender);
        for (const int32_t code : look->codes) {
            if (code != PHOTO_NO_ITEM && PhotoIsOnePiece(code)) {
                look->onePiece[gender] = 1;
            }
        }
    }
}

CPhotoStickerDlg::~CPhotoStickerDlg() {
    // The catalogue would otherwise call a booth that is gone.
    if (m_listening != 0 && g_pItemInfoMgr != nullptr && g_pItemInfoMgr == m_catalogue) {
        g_pItemInfoMgr->RemoveListener(this);
    }
    if (m_chatAttached != 0 && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Detach();
    }
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        CloseOwnMessageBox();
    }
    // The picker's buttons call this booth: they go with it.
    if (UI() != nullptr && m_expressions != nullptr &&
        UI()->FindControl("expression") != nullptr) {
        ClearOwnPopMenu();
    }
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
    if (m_previewTexture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_previewTexture);
    }
}

Ctl2D::CCtlAvtShow* CPhotoStickerDlg::OwnFigure() const {
    return Figure(m_mode == 1 ? HOST : PARTNER);
}

Ctl2D::CCtlAvtShow* CPhotoStickerDlg::OtherFigure() const {
    return Figure(m_mode == 1 ? PARTNER : HOST);
}

void CPhotoStickerDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the photo booth shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindControls();
    SetUpFigures();
    PlayPose(OwnFigure(), m_ownPose, m_ownBody.gender);
    PlayPose(OtherFigure(), m_otherPose, m_otherBody.gender);
    ShowPoseLabel(false);
    m_catalogue = g_pItemInfoMgr;
    if (m_catalogue != nullptr) {
        m_catalogue->AddListener(this);
        m_listening = 1;
    }
    if (m_catalogue != nullptr && m_catalogue->AreListsBuilt()) {
        m_category = PhotoCategory{2000, 2};
        m_items    = m_catalogue->FindItemList(
               m_catalogue->GetTabKey(m_category.baseCode + PhotoGender(m_own.gender)) +
               CItemInfoMgr::CURRENCY_STEP);
        ShowItemPage(0);
    } else {
        m_ownBox  = cohabit::OpenBox(0, Gbk("请稍候……"));
        m_waiting = 1;
        // Nobody may have asked for the catalogue yet this login (the shop asks on entry).
        if (m_catalogue != nullptr) {
            m_catalogue->CheckItemCacheOnce();
        }
    }
    ShowBackground(m_background);
}

void CPhotoStickerDlg::BindControls() {
    cohabit::Show("preview", false);
    cohabit::Bind("btn_Preview", [this] { OnPreview(); });
    cohabit::Bind("btn_Preview_close", [this] { OnPreviewClose(); });
    cohabit::Bind("btn_TakePhoto", [this] { OnTakePhoto(); });
    cohabit::Bind("btn_exit", [this] { OnExit(); });
    cohabit::Bind("btn_PosNext", [this] { OnPoseStep(1); });
    cohabit::Bind("btn_PosPrev", [this] { OnPoseStep(-1); });
    cohabit::Bind("btn_BGNext", [this] { OnBackgroundStep(1); });
    cohabit::Bind("btn_BGPrev", [this] { OnBackgroundStep(-1); });
    cohabit::Enable("btn_BGNext", m_mode == 1);
    cohabit::Enable("btn_BGPrev", m_mode == 1);
    for (const char* move : {"btn_avt_left", "btn_avt_right", "btn_avt_up", "btn_avt_down",
                             "btn_avt_in", "btn_avt_out"}) {
        cohabit::Bind(move, [this, name = std::string(move)] { OnMove(name); });
    }
    cohabit::Bind("btn_avt_Reverse", [this] { OnReverse(); });
    for (int32_t i = 0; i < CATEGORY_BUTTONS; ++i) {
        const std::string     name   = "btn_" + std::to_string(i);
        Ctl2D::CCtlEventSink* button = cohabit::Find(name);
        const int32_t         value  = ButtonValue(button, i);
        cohabit::Bind(name, [this, value] { OnCategory(value); });
    }
    for (const int32_t hidden : HIDDEN_CATEGORIES) {
        cohabit::ShowEnable("btn_" + std::to_string(hidden), false);
    }
    for (int32_t i = 0; i < PHOTO_ITEM_SLOTS; ++i) {
        const std::string name  = "btn_normal_" + std::to_string(i);
        const int32_t     value = ButtonValue(cohabit::Find(name), i);
        cohabit::Bind(name, [this, value] { OnTryOn(value); });
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(cohabit::Find("scl_scroll"))) {
        bar->SetPageSize(PHOTO_ITEM_SLOTS);
        bar->SetLineStep(3);
        bar->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnScroll(position); }));
    }
    // The chat row talks to the same manager as the house's; the owner let go of it first.
    if (g_pChatSysMgr != nullptr && UI() != nullptr) {
        if (auto* const list = UI()->FindControlAs<Ctl2D::CCtlTextList>("txtlst_ChatList")) {
            m_chatList = std::make_unique<CChatTextList>(*list);
        }
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("edtbox_Text")) {
            m_chatEdit = std::make_unique<CChatEditView>(*edit);
            edit->m_onEnter.Add(
                NewDelegateFn<Ctl2D::CCtlEventSink*>([life = GetLife()](Ctl2D::CCtlEventSink*) {
                    if (life.lock() != nullptr && g_pChatSysMgr != nullptr) {
                        g_pChatSysMgr->OnEnterPressed();
                    }
                }));
        }
        cohabit::Bind("expression1", [this] { OnExpressionButton(); });
        cohabit::Bind("btn_sendText", [] {
            if (g_pChatSysMgr != nullptr) {
                g_pChatSysMgr->OnEnterPressed();
            }
        });
        if (m_chatList != nullptr) {
            ChatBinding binding;
            binding.screen   = ChatScreen::PhotoBooth;
            binding.edit     = m_chatEdit.get();
            binding.mainList = m_chatList.get();
            g_pChatSysMgr->Attach(binding);
            m_chatAttached = 1;
        }
    }
}

// The inviter stands left in "Avt_Host", the invited resident right in "Avt_Partner".
void CPhotoStickerDlg::SetUpFigures() {
    const CPlayerInfo& host    = m_mode == 1 ? m_own : m_other;
    const CPlayerInfo& partner = m_mode == 1 ? m_other : m_own;
    SetCurrentPack("Datas\\Avatar.bin");
    for (const auto& [name, player, start] :
         {std::tuple{HOST, &host, HOST_START}, std::tuple{PARTNER, &partner, PARTNER_START}}) {
        Ctl2D::CCtlAvtShow* const figure = Figure(name);
        if (figure == nullptr) {
            continue;
        }
        if (CAvatarModel* const model = CreatePlayerAvatar(*player, true, true, false)) {
            figure->SetModel(model, PhotoGender(player->gender));
        }
        figure->SetViewMode(PHOTO_VIEW_MODE);
        figure->SetViewCamera(PHOTO_VIEW_MAGNIFICATION, PHOTO_VIEW_LIFT, PHOTO_VIEW_ZOOM);
        figure->SetModelOffset(start[0], start[1], start[2]);
    }
    ResetCurrentPack();
    if (Ctl2D::CCtlAvtShow* const own = OwnFigure()) {
        own->dragEnabled = 1;
        own->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK || code == Ctl2D::CTL_CODE_DRAG_END ||
                    code == Ctl2D::CTL_CODE_RIGHT_DRAG_END) {
                    OnOwnTurned();
                }
            }));
    }
}

void CPhotoStickerDlg::PlayPose(Ctl2D::CCtlAvtShow* figure, int32_t pose, uint8_t gender) {
    if (figure == nullptr || figure->mainModel == nullptr || g_pMotionLib == nullptr || pose < 0) {
        return;
    }
    const bool male = PhotoGender(gender) != 0;
    if (static_cast<uint32_t>(pose) >= g_pMotionLib->GetMotionCount(PHOTO_POSE_CATEGORY, male)) {
        return;
    }
    if (CMotionResource* const motion =
            g_pMotionLib->GetMotion(PHOTO_POSE_CATEGORY, static_cast<uint32_t>(pose), male)) {
        figure->mainModel->PlayMotion(motion, 0, 0, 0.0f, 0.0f, -1, -1);
    }
}

void CPhotoStickerDlg::ShowPoseLabel(bool started) {
    if (Ctl2D::CCtlLabel* const label = Label("lbl_Pose")) {
        char text[32];
        std::snprintf(text, sizeof text, started ? "%s%d" : "%s %d", Gbk("动作").c_str(),
                      m_ownPose);
        label->SetText(text);
    }
}

void CPhotoStickerDlg::ShowBackground(int32_t index) {
    if (index < 0 || index >= PHOTO_BACKGROUNDS) {
        return;
    }
    m_shownBackground    = index;
    const TexFrame frame = cohabit::FirstFrame(BackgroundName(index).c_str());
    // The layout lists the picture after the figures, so it is drawn first, behind them.
    ShowPicture("lbl_AvtBg", frame);
    // The chooser's small window shows the picture's top left corner, where its marks are.
    TexFrame corner = frame;
    corner.left += 10;
    corner.top += 10;
    corner.right  = corner.left + 102;
    corner.bottom = corner.top + 70;
    corner.flag   = 1;
    ShowPicture("lbl_AvtBg_chose", frame.texture != 0 ? corner : frame);
}

void CPhotoStickerDlg::Update() {
    // A lost device takes the target's pixels with it: the preview is drawn again after it.
    if (m_previewTexture != 0 && g_pRenderSys != nullptr && g_pRenderSys->IsLost()) {
        m_rebuildPreview = 1;
    }
}

// --- the chat row's expressions ----------------------------------------------------------------

void CPhotoStickerDlg::OnExpressionButton() {
    Ctl2D::CCtlStatic* const window =
        OpenExpressionPicker(*this, EXPRESSIONS, m_expressions, [](int index) {
            if (g_pChatSysMgr != nullptr) {
                g_pChatSysMgr->OnExpressionChosen(index);
            }
        });
    // Over the expression button, their right edges in line, inside the screen.
    auto* const opener = dynamic_cast<Ctl2D::CCtlWindow*>(cohabit::Find("expression1"));
    if (window == nullptr || opener == nullptr) {
        return;
    }
    float at[2] = {0, 0};
    opener->GetScreenPos(at);
    window->m_x = std::max(0.0f, at[0] + static_cast<float>(opener->GetWidth()) -
                                     static_cast<float>(window->GetWidth()));
    window->m_y = std::max(0.0f, at[1] - static_cast<float>(window->GetHeight()));
}

// --- the resident's own changes ---------------------------------------------------------------

void CPhotoStickerDlg::OnPoseStep(int32_t delta) {
    m_ownPose = PhotoStep(m_ownPose, delta, m_poseCount);
    CMsg msg(MSG_PHOTO_POSE);
    msg.WriteData(&m_ownPose, 4);
    GameSend(msg, 1);
}

void CPhotoStickerDlg::OnBackgroundStep(int32_t delta) {
    if (m_mode != 1) {
        return;
    }
    m_background = PhotoStep(m_background, delta, PHOTO_BACKGROUNDS);
    CMsg msg(MSG_PHOTO_BACKGROUND);
    msg.WriteData(&m_background, 4);
    GameSend(msg, 1);
}

void CPhotoStickerDlg::OnMove(const std::string& button) {
    Ctl2D::CCtlAvtShow* const figure = OwnFigure();
    if (figure == nullptr) {
        return;
    }
    Vec3        at   = figure->GetRootOffset();
    const float side = m_ownFlag == 1 ? 1.0f : -1.0f;  // a turned figure moves mirrored
    if (button == "btn_avt_up") {
        at.y += 1;
    } else if (button == "btn_avt_down") {
        at.y -= 1;
    } else if (button == "btn_avt_out") {
        at.z += 1;
    } else if (button == "btn_avt_in") {
        at.z -= 1;
    } else if (button == "btn_avt_left") {
        at.x += side;
    } else if (button == "btn_avt_right") {
        at.x -= side;
    } else {
        return;
    }
    figure->SetModelOffset(at.x, at.y, at.z);
    CMsg msg(MSG_PHOTO_MOVE);
    msg.WriteData(&at.x, 4).WriteData(&at.y, 4).WriteData(&at.z, 4);
    GameSend(msg, 1);
}

void CPhotoStickerDlg::OnReverse() {
    m_ownFlag = m_ownFlag != 0 ? 0 : 1;
    CMsg msg(MSG_PHOTO_FLIP);
    MsgWriteByte(msg, m_ownFlag);
    GameSend(msg, 1);
}

void CPhotoStickerDlg::OnOwnTurned() {
    const Ctl2D::CCtlAvtShow* const figure = OwnFigure();
    if (figure == nullptr) {
        return;
    }
    CMsg msg(MSG_PHOTO_TURN);
    msg.WriteData(&figure->yaw, 4).WriteData(&figure->pitch, 4).WriteData(&figure->zoom, 4);
    GameSend(msg, 1);
}

// --- the item page ----------------------------------------------------------------------------

void CPhotoStickerDlg::OnCategory(int32_t value) {
    const std::optional<PhotoCategory> category = PhotoCategoryOf(value);
    if (!category) {
        return;
    }
    for (int32_t i = 0; i < CATEGORY_BUTTONS; ++i) {
        cohabit::Check("btn_" + std::to_string(i), i == value);
    }
    ChooseCategory(*category);
}

void CPhotoStickerDlg::ChooseCategory(const PhotoCategory& category) {
    m_category = category;
    m_items    = nullptr;
    if (m_catalogue != nullptr) {
        const int32_t index = m_catalogue->GetTabKey(category.baseCode + PhotoGender(m_own.gender));
        if (index >= 0) {
            m_items = m_catalogue->FindItemList(index + CItemInfoMgr::CURRENCY_STEP);
        }
    }
    m_scroll = 0;
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(cohabit::Find("scl_scroll"))) {
        const int32_t count = m_items != nullptr ? static_cast<int32_t>(m_items->size()) : 0;
        bar->SetRange(0, count > 0 ? count - 1 : 0);
        bar->SetPosition(0);
    }
    ResetItemSlots();
    ShowItemPage(0);
}

void CPhotoStickerDlg::OnScroll(int32_t position) {
    m_scroll = position < 0 ? 0 : position;
    ResetItemSlots();
    ShowItemPage(m_scroll);
}

void CPhotoStickerDlg::ResetItemSlots() {
    const bool    male = PhotoGender(m_own.gender) != 0;
    const int32_t set  = PhotoSkeletonSet(m_category.baseCode);
    for (int32_t i = 0; i < PHOTO_ITEM_SLOTS; ++i) {
        auto* const preview = Figure(("avt_normal_" + std::to_string(i)).c_str());
        if (preview == nullptr) {
            continue;
        }
        if (preview->GetItemPicture() != nullptr) {
            preview->GetItemPicture()->Show(false);
        }
        preview->SetItemImage("");
        preview->SetKind(255);
        preview->SetViewMode(0);
        // The third set has one skeleton for both.
        preview->LoadModelOn(Ctl2D::CCtlAvtShow::GetShopSkeleton(set, set == 3 || male),
                             male ? 1 : 0);
    }
}

void CPhotoStickerDlg::ShowItemPage(int32_t position) {
    if (m_items == nullptr) {
        return;
    }
    const uint8_t male = PhotoGender(m_own.gender);
    for (int32_t i = 0; i < PHOTO_ITEM_SLOTS; ++i) {
        const int64_t at = static_cast<int64_t>(position) + i;
        if (at < 0 || at >= static_cast<int64_t>(m_items->size())) {
            break;
        }
        const CItemInfo* const item    = (*m_items)[static_cast<size_t>(at)];
        auto* const            preview = Figure(("avt_normal_" + std::to_string(i)).c_str());
        if (item != nullptr && preview != nullptr) {
            preview->ShowItem(item->code, male);
        }
    }
}

void CPhotoStickerDlg::OnTryOn(int32_t button) {
    const int64_t at = static_cast<int64_t>(m_scroll) + button;
    if (m_items == nullptr || at < 0 || at >= static_cast<int64_t>(m_items->size())) {
        return;
    }
    const CItemInfo* const item = (*m_items)[static_cast<size_t>(at)];
    if (item == nullptr) {
        return;
    }
    m_askedCode = item->code;
    CMsg msg(MSG_PHOTO_TRY_ON);
    msg.WriteData(&m_category.slot, 4).WriteData(&m_askedCode, 4);
    GameSend(msg, 1);
}

void CPhotoStickerDlg::OnItemListsBuilt() {
    m_listening = 0;  // told once
    if (m_waiting == 0) {
        return;
    }
    m_waiting = 0;
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        UI()->CloseMessageBox();
    }
    OnCategory(0);
}

// --- the photo --------------------------------------------------------------------------------

PhotoShot CPhotoStickerDlg::MakeShot() const {
    PhotoShot                       shot;
    const Ctl2D::CCtlAvtShow* const host    = Figure(HOST);
    const Ctl2D::CCtlAvtShow* const partner = Figure(PARTNER);
    for (const auto& [figure, pos, turn] :
         {std::tuple{host, &shot.hostPos, &shot.hostTurn},
          std::tuple{partner, &shot.partnerPos, &shot.partnerTurn}}) {
        if (figure == nullptr) {
            continue;
        }
        const Vec3 at = figure->GetRootOffset();
        *pos          = {at.x, at.y, at.z};
        *turn         = {figure->yaw, figure->pitch, figure->zoom};
    }
    shot.ownFlag    = m_ownFlag;
    shot.otherFlag  = m_otherFlag;
    shot.ownPose    = m_ownPose;
    shot.otherPose  = m_otherPose;
    shot.background = m_shownBackground;
    for (size_t k = 0; k < PHOTO_WIRE_SLOTS; ++k) {
        shot.ownCodes[k]   = m_ownLook.codes[k];
        shot.otherCodes[k] = m_otherLook.codes[k];
    }
    shot.own   = m_ownBody;
    shot.other = m_otherBody;
    return shot;
}

void CPhotoStickerDlg::OnTakePhoto() {
    if (m_mode != 1) {
        m_ownBox = cohabit::Box("摆好POSE后，通知邀请者进行拍摄哦");
        return;
    }
    m_ownBox = cohabit::OpenBox(3, Gbk("拍摄照片并张贴至爱的小屋需要100M币 确定要拍摄吗？"));
    if (UI() == nullptr) {
        return;
    }
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnTakeAnswer(answer);
            }
        }));
    }
}

void CPhotoStickerDlg::OnTakeAnswer(int32_t answer) {
    if (answer != NOTICE_OK || m_mode != 1) {
        return;
    }
    // The photo costs money: it waits for the security password like every purchase.
    CSecurityPassword::GetInstance().Send(WritePhotoShot(MakeShot()), 1);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(PHOTO_SOUND_TAKE);
    }
}

void CPhotoStickerDlg::OnExit() {
    GameSend(CMsg(MSG_PHOTO_LEAVE), 1);
    MarkClosed();
}

void CPhotoStickerDlg::FinishWithBox(const char* utf8) {
    m_ownBox              = cohabit::Box(utf8);
    CNoticeDlg* const box = UI() != nullptr ? UI()->GetMessageBox() : nullptr;
    if (box == nullptr) {
        MarkClosed();
        return;
    }
    box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t) {
        if (life.lock() != nullptr) {
            MarkClosed();
        }
    }));
}

void CPhotoStickerDlg::OnTakeReply(int32_t code) {
    if (code == 0) {
        FinishWithBox("照片拍摄成功,已经挂在爱的小屋相框中。");
        GameSend(CMsg(MSG_HOUSE_INFO_REQUEST), 1);
        if (g_pHouseRoomData != nullptr) {
            g_pHouseRoomData->m_ready = 0;
        }
    } else if (code == 1) {
        m_ownBox = cohabit::Box("您的余额不足，照片拍摄失败");
    }
}

void CPhotoStickerDlg::OnPartnerLeft() {
    FinishWithBox("对方已退出大头贴模式");
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(PHOTO_SOUND_TAKE);
    }
    GameSend(CMsg(MSG_HOUSE_INFO_REQUEST), 1);
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->m_ready = 0;
    }
}

// --- the other resident's changes and the server's answers -----------------------------------

void CPhotoStickerDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_PHOTO_TRY_ON_ACK:
            if (ReadPhotoInt(*msg) == 0 && m_askedCode != PHOTO_NO_ITEM) {
                ApplyPhotoTryOn(OwnFigure(), m_ownLook, m_ownBody, m_category.slot, m_askedCode);
            }
            break;
        case MSG_PHOTO_TRY_ON_SEEN:
            if (const auto tryOn = ReadPhotoTryOn(*msg)) {
                ApplyPhotoTryOn(OtherFigure(), m_otherLook, m_otherBody, tryOn->slot, tryOn->code);
            }
            break;
        case MSG_PHOTO_POSE_ACK:
            if (const auto code = ReadPhotoInt(*msg)) {
                if (*code == 0) {
                    PlayPose(OwnFigure(), m_ownPose, m_ownBody.gender);
                }
                ShowPoseLabel(true);
            }
            break;
        case MSG_PHOTO_POSE_SEEN:
            if (const auto pose = ReadPhotoInt(*msg);
                pose && *pose >= 0 && *pose < PhotoPoseCount(m_otherBody.gender)) {
                m_otherPose = *pose;
                PlayPose(OtherFigure(), m_otherPose, m_otherBody.gender);
            }
            break;
        case MSG_PHOTO_BACKGROUND_ACK:
            if (ReadPhotoInt(*msg) == 0) {
                ShowBackground(m_background);
            }
            break;
        case MSG_PHOTO_BACKGROUND_SEEN:
            if (const auto index = ReadPhotoInt(*msg);
                index && *index >= 0 && *index < PHOTO_BACKGROUNDS) {
                m_background = *index;
                ShowBackground(*index);
            }
            break;
        case MSG_PHOTO_TAKE_ACK:
            if (const auto code = ReadPhotoInt(*msg)) {
                OnTakeReply(*code);
            }
            break;
        case MSG_PHOTO_PARTNER_LEFT:
            OnPartnerLeft();
            break;
        case MSG_HOUSE_RESIDENT_LEFT:
            FinishWithBox("对方已经不在爱的小屋内，点确定退出");
            break;
        case MSG_PHOTO_MOVE_SEEN:
            if (const auto at = ReadPhotoVec3(*msg)) {
                if (Ctl2D::CCtlAvtShow* const other = OtherFigure()) {
                    other->SetModelOffset((*at)[0], (*at)[1], (*at)[2]);
                }
            }
            break;
        case MSG_PHOTO_FLIP_ACK:
            if (ReadPhotoInt(*msg) == 0) {
                if (Ctl2D::CCtlAvtShow* const own = OwnFigure()) {
                    own->SetMotionFlag(m_ownFlag);
                }
            }
            break;
        case MSG_PHOTO_FLIP_SEEN: {
            uint8_t flag = 0;
            MsgReadByte(*msg, flag);
            if (msg->IsBad()) {
                MRV_LOG_WARNING("the photo booth's turn-round notice came short");
                break;
            }
            m_otherFlag = flag;
            if (Ctl2D::CCtlAvtShow* const other = OtherFigure()) {
                other->SetMotionFlag(flag);
            }
            break;
        }
        case MSG_PHOTO_TURN_SEEN:
            if (const auto turn = ReadPhotoVec3(*msg)) {
                if (Ctl2D::CCtlAvtShow* const other = OtherFigure()) {
                    other->yaw   = (*turn)[0];
                    other->pitch = (*turn)[1];
                    other->zoom  = (*turn)[2];
                }
            }
            break;
        case MSG_PHOTO_MOVE_ACK:
        case MSG_PHOTO_TURN_ACK:
            ReadPhotoInt(*msg);
            break;
        case MSG_PHOTO_CLOSED:
        case MSG_PHOTO_CLOSED_B:
            MarkClosed();
            break;
        default:
            break;
    }
}
