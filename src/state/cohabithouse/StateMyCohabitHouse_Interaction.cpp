// The shared house's residents together: the pop menu a click on a figure opens, the interaction
// motions (the dialog, the invitation and its answer, the pair's play and its end) and the frame
// step of the figures that ends a pose.
//
// The one rule: a pose starts only with both figures and both models there, and whatever it put
// aside (held items, yaw, places) is given back when it ends; names from the server are text in
// a literal format, never a format.

#include <algorithm>
#include <cstring>
#include <string>

#include "2DControl/CtlSprite.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/room/InterMotionDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/RoomPicks.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"

namespace {

constexpr const char* POP_MENU_LAYOUT = "My3dHouse\\PopMenu.xml";
constexpr const char* POP_BTN_NAMES[] = {
    "PopBtn_Info",        "Pop_BabyInfo",      "PopBtn_PrivateChat",  "PopBtn_AddFriend",
    "PopBtn_DelFriend",   "PopBtn_SendMail",   "PopBtn_AddBlacklist", "PopBtn_DelBlacklist",
    "PopBtn_InterMotion", "PopBtn_Certificate"};
enum HousePopButton {
    POP_INFO,
    POP_BABY_INFO,
    POP_PRIVATE_CHAT,
    POP_ADD_FRIEND,
    POP_DEL_FRIEND,
    POP_SEND_MAIL,
    POP_ADD_BLACKLIST,
    POP_DEL_BLACKLIST,
    POP_INTER_MOTION,
    POP_CERTIFICATE
};

constexpr Vec3 INTER_MOTION_SPOT{-270.0f, 10.0f, 45.0f};

struct KindOffset {
    int32_t card, offset;
};
constexpr KindOffset  KIND_OFFSETS[] = {{101181, -1}, {101182, 2},  {101180, 5},  {101190, 8},
                                        {101191, 9},  {101192, 10}, {101195, 11}, {101196, 12},
                                        {101197, 13}, {100894, 14}, {100893, 15}, {101255, 16},
                                        {101291, 17}, {101292, 18}};
constexpr const char* KIND_NAMES[20] = {
    "贴面舞步",     "乖乖听话",     "激情拥抱",     "嘻哈",         "友好拥抱",
    "双手击掌",     "顶牛牛",       "扛起",         "不倒翁",       "双人舞动作卡",
    "双人舞动作卡", "双人舞动作卡", "双人舞动作卡", "双人舞动作卡", "双人舞动作卡",
    "野蛮动作",     "甜蜜调皮",     "打雪仗",       "就是欺负你",   "你最漂亮"};

bool IsCoupleCard(int32_t card) {
    return (card >= 101190 && card <= 101192) || (card >= 101195 && card <= 101197);
}

// The refusals of an invitation for what the invited figure holds, by flag number, in order.
struct HeldRefusal {
    std::vector<int32_t> flags;
    const char*          text;
};
const std::vector<HeldRefusal>& HeldRefusals() {
    static const std::vector<HeldRefusal> rows = {
        {{5, 6, 15, 17, 18, 19, 20}, "请卸下吊篮之后，再做交互动作！"},
        {{3}, "请卸下扫把之后，再做交互动作！"},
        {{2}, "请卸下筋斗云之后，再做交互动作！"},
        {{22}, "请卸下跷跷板之后，再做交互动作！"},
        {{23}, "请卸下气球之后，再做交互动作！"},
        {{10}, "请卸下吊篮之后，再做交互动作！"},
    };
    return rows;
}

void SendAnswer(uint8_t answer, uint8_t tag, int32_t card, uint8_t sub, uint8_t seat) {
    CMsg msg(MSG_INTER_MOTION_ANSWER);
    MsgWriteByte(msg, answer);
    MsgWriteByte(msg, tag);
    msg.WriteData(&card, 4);
    MsgWriteByte(msg, sub);
    MsgWriteByte(msg, seat);
    SendHouse(msg, 0);
}

bool ResidentMotionStopped(const CRoomAvatar& avatar) {
    const CAvatarModel* const model = avatar.GetModel();
    return model != nullptr && (model->GetMotionFlags() & 1u) == 0;
}

}  // namespace

// --- the tables --------------------------------------------------------------------------------

std::optional<int32_t> CStateMyCohabitHouse::InterKindOf(int32_t card, uint8_t sub) {
    for (const KindOffset& row : KIND_OFFSETS) {
        if (row.card == card) {
            const int32_t kind = sub + row.offset;
            if (kind < 0 || kind >= 20) {
                return std::nullopt;
            }
            return kind;
        }
    }
    return std::nullopt;
}

const char* CStateMyCohabitHouse::InterKindName(int32_t kind) {
    return kind >= 0 && kind < 20 ? KIND_NAMES[kind] : "";
}

CStateMyCohabitHouse::InterMotion CStateMyCohabitHouse::InterMotionOf(int32_t kind, bool firstMale,
                                                                      bool    secondMale,
                                                                      int32_t role) {
    const bool  first = role == 1;
    const bool  same  = firstMale == secondMale;
    InterMotion m;
    if (kind >= 0 && kind <= 2) {
        m.category = 86 + kind;
        m.index    = first ? 0 : 1;
    } else if (kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 8) {
        m.category = 86 + kind;
        m.index    = (first ? 0 : 1) + (same ? 0 : 2);
    } else if (kind == 7) {
        m.category = 93;
        m.index    = first ? (same ? 0 : 2) : (secondMale ? 1 : 0);
    } else if (kind >= 9 && kind <= 14) {
        m.category = 95 + kind - 9;
    } else if (kind == 15 || kind == 16) {
        m.category = kind == 15 ? 40 : 39;
        m.restart  = 1;
    } else if (kind == 18 || kind == 19) {
        m.category = 128 + kind - 18;
        m.restart  = 1;
    }
    return m;
}

// --- the frame -----------------------------------------------------------------------------------

void CStateMyCohabitHouse::UpdateResidents() {
    const bool picking = g_pInputMgr != nullptr &&
                         (UI() == nullptr || UI()->GetMessageBox() == nullptr);
    for (int32_t seat = 0; seat < RESIDENTS; ++seat) {
        CRoomAvatar* const avatar = m_avatars[static_cast<size_t>(seat)].get();
        if (avatar == nullptr) {
            continue;
        }
        avatar->UpdateStatusEffects();
        avatar->UpdateHandTrail();  // the emotes' trails
        avatar->UpdateTrail();
        avatar->UpdateWalk();
        avatar->Update();
        if (m_nextState == -1) {
            avatar->UpdateMotion();
        }
        if (picking) {
            avatar->UpdatePick(g_pInputMgr->GetEvents());
        }
        if (avatar->GetModel() == nullptr) {
            continue;
        }
        const size_t s = static_cast<size_t>(seat);
        if (m_residentPosed[s] != 0) {
            // A posed resident's companions still go back to their idles.
            avatar->UpdateBabyMotion();
            avatar->UpdateFairy();
        } else {
            if (GetDialog(HouseDialog::WormGame) == nullptr &&
                GetDialog(HouseDialog::PlantGame) == nullptr) {
                avatar->UpdatePetExpression();
            }
            avatar->UpdateBabyExpression();
        }
        if (m_residentPosed[s] == 0 || !ResidentMotionStopped(*avatar)) {
            continue;
        }
        if (avatar->GetPairState() != 0) {
            if (m_interRunning == 0 && m_returnMark[0] != 0 && m_returnMark[1] != 0) {
                for (int32_t both = 0; both < RESIDENTS; ++both) {
                    const Vec3 back = m_savedPositions[static_cast<size_t>(both)];
                    if (CRoomAvatar* const figure = GetResident(both)) {
                        figure->SetPosition(back.x, back.y, back.z);
                    }
                    m_returnMark[static_cast<size_t>(both)] = 0;
                }
            }
            if (m_keepFacing[s] == 0) {
                avatar->yawDegrees = m_savedYaw[s];
            }
            RestoreHeldFlags(seat);
            avatar->SetPairState(0);
        }
        m_residentPosed[s] = 0;
        avatar->EndInteraction();
        m_interRunning = 0;
    }
}

void CStateMyCohabitHouse::ReleasePairing(int32_t seat) {
    if (seat < 0 || seat >= RESIDENTS) {
        return;
    }
    const int32_t partner = m_pairPartner[static_cast<size_t>(seat)];
    for (const int32_t s : {seat, partner}) {
        if (s >= 0 && s < RESIDENTS) {
            m_keepFacing[static_cast<size_t>(s)]  = 0;
            m_pairPartner[static_cast<size_t>(s)] = -1;
        }
    }
}

// --- the pop menu
// ----------------------------------------------------------------------------------

void CStateMyCohabitHouse::CollectClickedResident(int32_t seat) {
    if (seat >= 0 && seat < RESIDENTS) {
        m_clickedResidents.push_back(seat);
    }
}

void CStateMyCohabitHouse::UpdatePopMenu() {
    if (m_clickedResidents.empty()) {
        return;
    }
    const int32_t seat =
        NearestPickedSeat(m_clickedResidents, [this](int32_t i) -> std::optional<float> {
            const CRoomAvatar* const avatar = GetResident(i);
            return avatar != nullptr ? std::optional<float>(avatar->avatarDepth) : std::nullopt;
        });
    m_clickedResidents.clear();
    OpenResidentPopMenu(seat);
}

void CStateMyCohabitHouse::OpenResidentPopMenu(int32_t seat) {
    const CRoomAvatar* const avatar = GetResident(seat);
    if (avatar == nullptr || UI() == nullptr) {
        return;
    }
    m_requestedName = std::string(TextOf(avatar->name));
    IUIHost& ui   = *UI();
    try {
        const CScopedPack pack("Datas\\UI.bin");
        ui.CreatePopMenu(POP_MENU_LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the residents' menu has no layout: %s", e.what());
        return;
    }
    auto* const menu = ui.FindControlAs<Ctl2D::CCtlStatic>("Pop_SPMenu");
    // A player the manager does not know is taken as a man with no friend or blacklist mark.
    const CPlayerInfo* const target =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(m_requestedName) : nullptr;
    std::array<Ctl2D::CCtlEventSink*, std::size(POP_BTN_NAMES)> buttons{};
    int32_t                                                   maxX = 0, maxY = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]         = ui.FindControl(POP_BTN_NAMES[i]);
        auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(buttons[i]);
        if (buttons[i] == nullptr || sprite == nullptr) {
            continue;
        }
        buttons[i]->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, i, seat](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    OnPopMenuAction(POP_BTN_NAMES[i], seat);
                }
            }));
        maxX = std::max(maxX, static_cast<int32_t>(sprite->m_x));
        maxY = std::max(maxY, static_cast<int32_t>(sprite->m_y));
        if (i != POP_INFO && i != POP_SEND_MAIL) {
            hall::Show(buttons[i], false);
        }
    }
    const auto    show   = [&buttons](size_t i, bool shown) { hall::Show(buttons[i], shown); };
    const uint8_t gender = target != nullptr ? target->gender : 1;
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_requestedName, gender);
    }
    show(POP_CERTIFICATE, true);
    show(POP_INTER_MOTION, true);
    show(target != nullptr && target->isBlacklisted != 0 ? POP_DEL_BLACKLIST : POP_ADD_BLACKLIST,
         true);
    show(target != nullptr && target->isFriend != 0 ? POP_DEL_FRIEND : POP_ADD_FRIEND, true);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && std::string(TextOf(local->nickname)) == m_requestedName) {
        show(POP_INFO, true);
        show(POP_BABY_INFO, true);
        for (const size_t i : {POP_PRIVATE_CHAT, POP_ADD_FRIEND, POP_DEL_FRIEND, POP_SEND_MAIL,
                               POP_ADD_BLACKLIST, POP_DEL_BLACKLIST}) {
            show(i, false);
        }
    } else {
        show(POP_PRIVATE_CHAT, true);
        show(POP_BABY_INFO, false);
    }
    ShowRoomPopMenu(menu, buttons, buttons[POP_DEL_BLACKLIST], maxX, maxY);
}

void CStateMyCohabitHouse::OnPopMenuAction(const std::string& button, int32_t /*seat*/) {
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    const std::string& nick = m_requestedName;
    if (button == "PopBtn_Info") {
        OpenPlayerInfo(nick);
    } else if (button == "Pop_BabyInfo") {
        OpenDialog(HouseDialog::BabyInfo, std::make_unique<CBabyInfoDlg>());
    } else if (button == "PopBtn_PrivateChat") {
        StartWhisper(nick);
    } else if (button == "PopBtn_AddFriend") {
        RequestAddFriend(nick);
    } else if (button == "PopBtn_DelFriend") {
        RequestRemoveFriend(nick);
    } else if (button == "PopBtn_SendMail") {
        auto mail = std::make_unique<CMailDlg>();
        mail->SetRecipient(nick.c_str());
        OpenDialog(HouseDialog::Mail, std::move(mail));
    } else if (button == "PopBtn_AddBlacklist") {
        RequestBlacklist(nick, true);
    } else if (button == "PopBtn_DelBlacklist") {
        RequestBlacklist(nick, false);
    } else if (button == "PopBtn_InterMotion") {
        OpenInterMotionDlg();
    } else if (button == "PopBtn_Certificate") {
        OpenDialog(HouseDialog::Certificate, std::make_unique<CCertificateDlg>());
    }
}

// --- the interaction motions
// -----------------------------------------------------------------------

void CStateMyCohabitHouse::OpenInterMotionDlg() {
    if (AnyOpen({HouseDialog::PetInfo, HouseDialog::Item, HouseDialog::ExchangeAward,
                 HouseDialog::BabyInfo, HouseDialog::PlayerInfo})) {
        return;
    }
    OpenDialog(HouseDialog::InterMotion, nullptr);
    std::array<int32_t, 16> posed{};
    for (size_t i = 0; i < m_residentPosed.size(); ++i) {
        posed[i] = m_residentPosed[i];
    }
    auto                     dialog  = std::make_unique<CInterMotionDlg>(posed, m_requestedName);
    const CRoomAvatar* const host    = GetResident(0);
    const CRoomAvatar* const partner = GetResident(1);
    const CPlayerInfo* const local   = LocalPlayerRecord();
    const std::string        own     = local != nullptr ? std::string(TextOf(local->nickname)) : "";
    const CRoomAvatar* const target =
        host != nullptr && own != std::string(TextOf(host->name)) ? host : partner;
    if (target != nullptr) {
        const std::string name(TextOf(target->name));
        dialog->SetTarget(name, name, target->gender, target == host ? 0 : 1);
    }
    dialog->SetHouse(true);
    OpenDialog(HouseDialog::InterMotion, std::move(dialog));
}

void CStateMyCohabitHouse::OnInterMotionInvite(CMsg& msg) {
    std::string inviter;
    uint8_t     tag = 0, sub = 0;
    int32_t     card = 0;
    msg >> inviter;
    MsgReadByte(msg, tag);
    msg.ReadData(&card, 4);
    MsgReadByte(msg, sub);
    if (msg.IsBad()) {
        return;
    }
    m_interInviter       = inviter;
    m_interTag           = tag;
    m_interCard          = card;
    m_interSub           = sub;
    const int32_t own    = OwnSeat();
    const uint8_t seat   = static_cast<uint8_t>(own);
    const auto    refuse = [&](const char* text) {
        SendAnswer(0, tag, card, sub, seat);
        hall::Box(1, text);
    };
    const CRoomAvatar* const host    = GetResident(0);
    const CRoomAvatar* const partner = GetResident(1);
    if (host != nullptr && partner != nullptr &&
        (host->walkState == 1 || partner->walkState == 1)) {
        refuse("接受邀请的时候本人不能移动！");
        return;
    }
    if (own >= 0 && m_residentPosed[static_cast<size_t>(own)] != 0) {
        refuse("当前状态不能做交互动作！");
        return;
    }
    if (const CPlayerInfo* const player =
            own >= 0 ? g_pHouseRoomData->GetResident(own) : nullptr) {
        for (const HeldRefusal& row : HeldRefusals()) {
            for (const int32_t flag : row.flags) {
                if (player->specialFlags[HeldFlagIndex(flag)] != 0) {
                    refuse(row.text);
                    return;
                }
            }
        }
    }
    if (const std::optional<int32_t> kind = InterKindOf(card, sub)) {
        m_interKind = *kind;
    }
    // The inviter's name and the motion's name are text in a fixed format.
    const std::string question = inviter + Gbk("邀请您播放") +
                                 Gbk(InterKindOf(card, sub) ? InterKindName(m_interKind) : "") +
                                 Gbk("交互动作,您是否愿意？");
    // In line with the house's other unasked questions; its answer names this invitation.
    AskUnasked<CStateMyCohabitHouse>(
        m_socialAlive, CUnaskedDialogs::Kind::Motion, 6, question,
        [inviter, tag, card, sub, kind = m_interKind](CStateMyCohabitHouse& house) {
            house.m_interInviter = inviter;
            house.m_interTag     = tag;
            house.m_interCard    = card;
            house.m_interSub     = sub;
            house.m_interKind    = kind;
        },
        &CStateMyCohabitHouse::OnInterMotionReply);
}

void CStateMyCohabitHouse::OnInterMotionReply(int32_t button) {
    SendAnswer(button == 3 ? 1 : 0, m_interTag, m_interCard, m_interSub,
               static_cast<uint8_t>(OwnSeat()));
}

void CStateMyCohabitHouse::OnInterMotionAnswer(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        return;
    }
    switch (result) {
        case -3:
            hall::Box(1, "玩家昵称不符");
            return;
        case -2:
            hall::Box(1, "未找到该玩家");
            return;
        case -1:
            hall::Box(1, "该卡片未装备");
            return;
        case 0:
            break;
        default:
            return;
    }
    std::string name;
    uint8_t     answer = 0, sub = 0, seat = 0;
    int32_t     card = 0;
    msg >> name;
    MsgReadByte(msg, answer);
    msg.ReadData(&card, 4);
    MsgReadByte(msg, sub);
    MsgReadByte(msg, seat);
    if (msg.IsBad() || answer != 0) {
        return;
    }
    if (const CRoomAvatar* const avatar = GetResident(seat)) {
        hall::BoxGbk(1, Gbk("玩家") + std::string(TextOf(avatar->name)) + Gbk("已经拒绝您的请求"));
    }
}

void CStateMyCohabitHouse::OnInterMotionPlay(CMsg& msg) {
    std::string firstName, secondName;
    int32_t     card = 0;
    uint8_t     sub  = 0;
    msg >> firstName >> secondName;
    msg.ReadData(&card, 4);
    MsgReadByte(msg, sub);
    if (msg.IsBad()) {
        return;
    }
    const int32_t a = SeatOfName(firstName);
    if (a < 0) {
        return;
    }
    const int32_t      b      = 1 - a;
    CRoomAvatar* const first  = GetResident(a);
    CRoomAvatar* const second = GetResident(b);
    if (first == nullptr || second == nullptr || first->GetModel() == nullptr ||
        second->GetModel() == nullptr || secondName != std::string(TextOf(second->name))) {
        MRV_LOG_WARNING("the pair motion (2132) of %s and %s has no two figures; nothing starts",
                        firstName.c_str(), secondName.c_str());
        return;
    }
    if (const std::optional<int32_t> kind = InterKindOf(card, sub)) {
        m_interKind = *kind;
    }
    const int32_t kind    = m_interKind;
    m_interRunning        = 1;
    const bool firstMale  = first->gender != 0;
    const bool secondMale = second->gender != 0;
    const auto face       = [card](CRoomAvatar& avatar) {
        if (IsCoupleCard(card)) {
            avatar.yawDegrees = 0.0f;
        } else if (card >= 101180 && card <= 101182) {
            avatar.yawDegrees = 270.0f;
        } else if (card == 100893) {
            avatar.yawDegrees = avatar.gender != 0 ? 90.0f : -90.0f;
        } else if (card == 100894) {
            avatar.yawDegrees = avatar.gender != 0 ? -90.0f : 90.0f;
        }
    };
    const auto begin = [&](CRoomAvatar& avatar, int32_t seat, int32_t other) {
        const size_t s = static_cast<size_t>(seat);
        if (avatar.walkState == 1) {
            const Vec3 at = avatar.position;
            avatar.StopWalkAt(&at);
            avatar.walkState = 0;
        }
        m_savedYaw[s] = avatar.yawDegrees;
        if (IsCoupleCard(card)) {
            m_keepFacing[s]  = 1;
            m_pairPartner[s] = other;
        }
        face(avatar);
        m_residentPosed[s] = 1;
        avatar.BeginInteraction();
        SaveHeldFlags(seat);
    };
    const auto play = [&](CRoomAvatar& avatar, int32_t role) {
        const InterMotion m = InterMotionOf(kind, firstMale, secondMale, role);
        if (kind == 5 && role == 1 && !firstMale && secondMale) {
            avatar.yawDegrees = 90.0f;
        }
        avatar.SetPairState(1);
        if (m.category >= 0 && g_pMotionLib != nullptr) {
            avatar.GetModel()->PlayMotion(
                g_pMotionLib->GetMotion(m.category, static_cast<uint32_t>(m.index),
                                        avatar.gender != 0),
                0, m.restart, 0, 0, -1, -1);
        }
    };
    begin(*first, a, b);
    if ((kind == 15 || kind == 16) && !firstMale) {
        const Vec3 p = first->position, q = second->position;
        first->SetPosition(q.x, q.y, q.z);
        second->SetPosition(p.x, p.y, p.z);
    }
    if (kind == 18 || kind == 19) {
        for (const int32_t s : {a, b}) {
            CRoomAvatar* const figure                = GetResident(s);
            m_savedPositions[static_cast<size_t>(s)] = figure->position;
            m_returnMark[static_cast<size_t>(s)]     = 1;
            figure->yawDegrees                       = 0.0f;
            figure->SetPosition(INTER_MOTION_SPOT.x, INTER_MOTION_SPOT.y, INTER_MOTION_SPOT.z);
        }
    } else {
        // Room beside the first for the second; else the first moves where there is.
        const float offset = kind == 0 ? 42.0f : 36.0f;
        const Vec3  at     = first->position;
        if (!first->IsWalkableAt(at.x + offset, at.y, at.z)) {
            const Vec3 tries[] = {{at.x - offset, at.y, at.z},
                                  {at.x - offset, at.y, at.z + 20.0f},
                                  {at.x - offset, at.y, at.z - 20.0f}};
            Vec3       to{kind == 0 ? -72.0f : -66.0f, 1.0f, -112.0f};
            for (const Vec3& t : tries) {
                if (first->IsWalkableAt(t.x, t.y, t.z)) {
                    to = t;
                    break;
                }
            }
            first->SetPosition(to.x, to.y, to.z);
        }
    }
    play(*first, 1);
    begin(*second, b, a);
    const Vec3 at = first->position;
    float      dx = 2.0f;
    if (card == 0) {
        dx = 42.0f;
    } else if (kind >= 0 && kind <= 8) {
        dx = 36.0f;
    } else if (kind == 15) {
        dx = secondMale ? -28.0f : 28.0f;
    } else if (kind == 16) {
        dx = secondMale ? 40.0f : -40.0f;
    }
    if (kind == 18 || kind == 19) {
        first->SetPosition(INTER_MOTION_SPOT.x, INTER_MOTION_SPOT.y, INTER_MOTION_SPOT.z);
        second->SetPosition(INTER_MOTION_SPOT.x, INTER_MOTION_SPOT.y, INTER_MOTION_SPOT.z);
    } else {
        second->SetPosition(at.x + dx, at.y, at.z);
    }
    play(*second, 2);
    m_placedAfterInteraction = 1;
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_interactInvite = 0;
    }
}
