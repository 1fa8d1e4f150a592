// Pair motions: the invitation (2128 out, 2131 asked, 2130 answered, 2129 back to the inviter),
// the start every client of the room replays (2132), the figures' placing and facing, the
// snowball's flight and the frame step that ends a pair motion and puts the figures back.
//
// The one rule: a start is applied only when both nicknames sit on play seats and the card is in
// the catalogue; anything else is logged and changes nothing, so no figure is left half-held.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/room/InterMotionDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "state/room/StateRoom_local.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "world/EffectEmitter.h"

namespace {

constexpr const char* BUSY_TEXT = "当前状态不能做交互动作！";
// Kinds 18 and 19 put both figures of the pair on this one spot. Their own places are kept in
// m_savedPosition until EndPairMotions takes them back.
constexpr Vec3        FIXED_SPOT{-270.0f, 10.0f, 45.0f};
constexpr int32_t     SNOWBALL_CARD  = 101255;
constexpr int32_t     SNOWBALL_KIND  = 17;
constexpr int32_t     SNOWBALL_FLY   = 322;
constexpr int32_t     SNOWBALL_BURST = 323;
// At 8 ms per unit the cap in SNOWBALL_MAX_MS is reached at 125 units, so each longer throw lasts
// the same 1000 ms.
constexpr uint32_t    SNOWBALL_MS_PER_UNIT = 8;
constexpr uint32_t    SNOWBALL_MAX_MS      = 1000;

// Cards 101193 and 101194 lie between the two ranges and do not count. The answer decides both
// whether SetPairLink records a partner and whether FaceForMotion turns the figure to 0 degrees.
bool IsDoubleDance(int32_t card) {
    return (card >= 101190 && card <= 101192) || (card >= 101195 && card <= 101197);
}

// A figure with no model, no hierarchy or no player counts as not playing. EndPairMotions relies
// on this: a pair motion that could not be played ends at the next step instead of holding the
// figure.
bool MotionPlaying(const CRoomAvatar& avatar) {
    CAvatarModel* const model = avatar.GetModel();
    const CMotionPlayer* const player =
        model != nullptr && model->GetHierarchy() != nullptr ? model->GetHierarchy()->GetMotionPlayer()
                                                             : nullptr;
    return player != nullptr && player->IsPlaying();
}

// Without an instance manager or a net handler the message is dropped and the caller is not told,
// so a caller must not take the return as proof that anything was sent.
void SendQuiet(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 0);
    }
}

// The refusals of an invitation for what the invited player wears, first match wins.
struct WornRefusal {
    // Index into CPlayerInfo::specialFlags, not into the figure's modeFlags that PAIR_STATE_FLAGS
    // addresses.
    int32_t     flag;
    const char* text;
};
// The order matters to the player: with both 11 and 10 set, the entry for 11 is met first and its
// text is the one shown.
constexpr WornRefusal ASKED_REFUSALS[] = {
    {11, "请卸下吊篮之后，再做交互动作！"}, {12, "请卸下吊篮之后，再做交互动作！"},
    {21, "请卸下吊篮之后，再做交互动作！"}, {10, "请卸下扫把之后，再做交互动作！"},
    {9, "请卸下筋斗云之后，再做交互动作！"}, {28, "请卸下跷跷板之后，再做交互动作！"},
    {23, "请卸下坐骑后再做交互动作"},       {24, "请卸下坐骑后再做交互动作"},
    {25, "请卸下坐骑后再做交互动作"},       {26, "请卸下尾巴后再做交互动作"},
    {29, "请卸下气球之后，再做交互动作！"},
};

// The ten worn-item states a pair motion puts aside, in the record's order.
constexpr int32_t PAIR_STATE_FLAGS[10] = {0, 9, 3, 2, 28, 23, 24, 25, 26, 29};

}  // namespace

// --- the tables ----------------------------------------------------------------------------------

RoomPairMotion RoomPairMotionOf(int32_t kind, bool inviterMale, bool invitedMale, int32_t role) {
    const bool     inviter = role == 1;
    const bool     same    = inviterMale == invitedMale;
    RoomPairMotion m;
    if (kind >= 0 && kind <= 2) {
        m.category = 86 + kind;
        m.index    = inviter ? 0 : 1;
    } else if (kind >= 3 && kind <= 8 && kind != 7) {
        // From kind 3 on, the index also depends on the genders. For kind 4 with a man inviting a
        // woman, the category is 90, the inviter gets index 2 and the invited player 3; with equal
        // genders they get 0 and 1. The 0 in the array only fills the place of kind 7, which the
        // condition keeps out.
        constexpr int32_t categories[] = {89, 90, 91, 92, 0, 94};
        m.category = categories[kind - 3];
        m.index    = (inviter ? 0 : 1) + (same ? 0 : 2);
    } else if (kind == 7) {
        m.category = 93;
        // Kind 7 breaks the pattern: the invited player's index follows his own gender alone, 1
        // for a man and 0 for a woman, whoever invited him.
        m.index    = inviter ? (same ? 0 : 2) : (invitedMale ? 1 : 0);
    } else if (kind >= 9 && kind <= 14) {
        // Kinds 9 to 14 give categories 95 to 100. The role plays no part here, so only the gender
        // that PlayPairMotion hands to the motion library can tell the two figures apart.
        m.category = 95 + kind - 9;
    } else if (kind == 15 || kind == 16) {
        // The order is reversed here: kind 15 takes category 40 and kind 16 takes 39.
        m.category = kind == 15 ? 40 : 39;
        m.restart  = 1;
    } else if (kind == SNOWBALL_KIND) {
        m.category = inviter ? 113 : 112;
        m.restart  = 1;
    } else if (kind == 18 || kind == 19) {
        m.category = 128 + kind - 18;
    }
    return m;
}

// The distance along x from the inviter to the invited figure. No value means that the figure is
// not placed by offset: kind 17 leaves both where they stand, and 18 and 19 use the fixed spot.
std::optional<float> RoomInvitedOffset(int32_t kind, bool invitedMale) {
    if (kind == 0) {
        return 42.0f;
    }
    if (kind >= 1 && kind <= 8) {
        return 36.0f;
    }
    if (kind >= 9 && kind <= 14) {
        return 2.0f;
    }
    if (kind == 15) {
        // The sign follows the invited player's gender, so with a mixed pair the man ends on the
        // same side whoever invited. Kind 16 uses the opposite sides and a wider gap.
        return invitedMale ? -28.0f : 28.0f;
    }
    if (kind == 16) {
        return invitedMale ? 40.0f : -40.0f;
    }
    return std::nullopt;
}

uint32_t RoomSnowballDuration(int32_t distance) {
    // The test for zero and below comes before the cast, since a negative distance turned unsigned
    // would become huge. Examples: 50 units give 400 ms, 200 units give the capped 1000 ms.
    return distance <= 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(distance) * SNOWBALL_MS_PER_UNIT,
                                                  SNOWBALL_MAX_MS);
}

// --- the message dispatch of the interactions ------------------------------------------------------

bool CStateRoom::OnInteractMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_INTER_MOTION_ASK: OnInterMotionAsk(msg); return true;
        case MSG_INTER_MOTION_INVITED: OnInterMotionInvited(msg); return true;
        case MSG_INTER_MOTION_START: OnInterMotionStart(msg); return true;
        case MSG_MONKEY_EXPRESSION_SHOWN: OnExpression(msg, 0); return true;
        case MSG_ZAZAR_ERADU_EXPRESSION_SHOWN: OnExpression(msg, 1); return true;
        case MSG_OWN_POSE: OnOwnPose(msg); return true;
        case MSG_SEAT_POSE: OnSeatPose(msg); return true;
        case MSG_PROMOTER_INVITE: OnPromoterInvite(msg); return true;
        case MSG_PROMOTER_ANSWER_SENT: OnPromoterAnswerSent(); return true;
        case MSG_STUDENT_ENLIST_RESULT: OnInviteResult(msg); return true;
        case MSG_STUDENT_APPLY_ASK: OnStudentApply(msg); return true;
        case MSG_STUDENT_ANSWER_SENT: hall::Box(1, "回复消息已经向学员传递"); return true;
        case MSG_STUDENT_APPLY_RESULT: OnApplyResult(msg); return true;
        case MSG_PROMOTER_FLAGS: OnPromoterBytes(msg); return true;
        case MSG_ROOM_PLAYER_LEFT:
            // The invited player went: the invitation will get no answer.
            if (g_pRoomData != nullptr && g_pRoomData->m_interactInvite != 0 &&
                g_pRoomData->GetSeatPlayer(g_pRoomData->m_invitedSeat) == nullptr) {
                // The seat table decides, not the message: the invitation is dropped only when the
                // invited seat is empty, so another player's leaving does not cancel it. Both
                // fields are reset together, as OnInterMotionInvited does.
                g_pRoomData->m_interactInvite = 0;
                g_pRoomData->m_invitedSeat    = -1;
            }
            return false;  // the seats' own handling goes on
        default: return false;
    }
}

void CStateRoom::StepInteractions() {
    // Ending a pair motion does not touch m_snowball. The ball runs on its own clock in
    // UpdateSnowball, so the burst can still be showing when the figures are already free.
    EndPairMotions();
    UpdateSnowball();
    HideEndedExpressions();
    PickSeatAvatars();
    UpdateAvatarPicks();
    OpenPendingPlayerInfo();
    OpenMotionPopMenu();
}

// --- the dialog ------------------------------------------------------------------------------------

void CStateRoom::CopyInteractionFlags() {
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (m_seatAvatars[seat] != nullptr) {
            m_busyCopy[seat] = m_seatAvatars[seat]->interaction;
        }
    }
}

void CStateRoom::OpenInterMotionDlg() {
    // Another dialog has the player's attention; the motions wait for it.
    if (m_roomDialog != nullptr) {
        return;
    }
    for (size_t slot = 0; slot < m_dialogs.size(); ++slot) {
        // The dialog's own slot is left out of the test, so an interaction dialog that is already
        // open does not block the call and a new one is opened in its slot.
        if (m_dialogs[slot] != nullptr && slot != static_cast<size_t>(RoomDialog::InterMotion)) {
            return;
        }
    }
    for (const auto& garden : m_gardenDialogs) {
        if (garden != nullptr) {
            return;
        }
    }
    if (m_transformation.IsTransformed()) {
        hall::Box(1, "对不起，有玩家正在做其他动作！");
        return;
    }
    // A fresh dialog, with the seats' flags as they are now.
    CopyInteractionFlags();
    OpenDialog(RoomDialog::InterMotion, std::make_unique<CInterMotionDlg>(m_busyCopy, m_popTarget));
}

// --- the invited player's side ------------------------------------------------------------------

void CStateRoom::RefuseInvitation(uint8_t echo, int32_t card, uint8_t variant) {
    // The answer's layout is accepted, echo, card, variant, own seat. OnInterMotionAnswer writes
    // the same message, so the two must keep the same order and sizes. Echo, card and variant go
    // back just as they came in.
    CMsg msg(MSG_INTER_MOTION_ANSWER);
    MsgWriteByte(msg, 0);
    MsgWriteByte(msg, echo);
    msg.WriteData(&card, 4);
    MsgWriteByte(msg, variant);
    MsgWriteByte(msg, g_pRoomData != nullptr ? g_pRoomData->m_ownSeat : 0);
    SendQuiet(msg);
}

void CStateRoom::OnInterMotionAsk(CMsg& msg) {
    Invitation in;
    msg >> in.inviter;
    MsgReadByte(msg, in.echo);
    msg.ReadData(&in.card, 4);
    MsgReadByte(msg, in.variant);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("interaction invitation (2131): %u bytes, too short; ignored",
                        static_cast<unsigned>(msg.GetSize() - MSG_HEADER_SIZE));
        return;
    }
    // This and the record of the received invitation are set before the checks below, so they
    // change even when the invitation is then refused.
    m_snowball.phase = 0;
    m_receivedInvite = in;
    const auto refuse = [&in, this](const char* text) {
        RefuseInvitation(in.echo, in.card, in.variant);
        if (text != nullptr) {
            hall::Box(1, text);
        }
    };
    // The checks run from the player's state to the card, and the first that fails sends the
    // refusal. While his own invitation is open the refusal goes out without a box.
    if (g_pRoomData->m_interactInvite != 0) {
        refuse(nullptr);  // the local player waits for his own invitation's answer
        m_pendingInvite.flag = 0;
        return;
    }
    // Someone on a seat past the play seats has no part in pair motions, and a figure already in
    // an interaction cannot start a second one.
    if (g_pRoomData->m_ownSeat >= PLAY_SEATS ||
        (m_ownAvatar != nullptr && m_ownAvatar->interaction != 0)) {
        refuse(BUSY_TEXT);
        return;
    }
    if (const CPlayerInfo* const own = OwnPlayer()) {
        for (const WornRefusal& r : ASKED_REFUSALS) {
            if (own->specialFlags[r.flag] != 0) {
                refuse(r.text);
                return;
            }
        }
    }
    const std::optional<int32_t> kind = InterMotionKindOf(in.card, in.variant);
    if (!kind) {
        // No question can name a motion the catalogue does not hold.
        MRV_LOG_WARNING("interaction invitation (2131) for card %d variant %u: not in the catalogue; refused",
                        static_cast<int>(in.card), static_cast<unsigned>(in.variant));
        refuse(nullptr);
        return;
    }
    // Only one question can wait for an answer. A newer invitation takes its place, and the
    // earlier inviter is sent a refusal so that he is not left waiting.
    if (m_pendingInvite.flag != 0) {
        RefuseInvitation(m_pendingInvite.echo, m_pendingInvite.card, m_pendingInvite.variant);
    }
    m_pendingInvite      = in;
    // Set after the copy, because the assignment above overwrites the whole record, flag included.
    m_pendingInvite.flag = 1;
    if (UI() == nullptr) {
        return;
    }
    UI()->HidePopMenu();
    // The nickname is text, never a format.
    const std::string question = GbkTruncate(in.inviter, ROOM_NAME_CUT) + Gbk("邀请您播放") +
                                 Gbk(FindInterMotion(*kind)->name) + Gbk("交互动作,您是否愿意？");
    hall::BoxGbk(6, question);
    if (UI()->GetMessageBox() != nullptr) {
        UI()->GetMessageBox()->m_onAnswer.Add(NewDelegate(this, &CStateRoom::OnInterMotionAnswer));
    }
}

// Button 3 accepts and any other button refuses. Accepting only sends the reply: the motion begins
// when the start message (2132) arrives, so nothing about the figure changes here.
void CStateRoom::OnInterMotionAnswer(int32_t button) {
    if (m_pendingInvite.flag == 0 || g_pRoomData == nullptr) {
        return;
    }
    CMsg msg(MSG_INTER_MOTION_ANSWER);
    MsgWriteByte(msg, button == 3 ? 1 : 0);
    MsgWriteByte(msg, m_pendingInvite.echo);
    msg.WriteData(&m_pendingInvite.card, 4);
    MsgWriteByte(msg, m_pendingInvite.variant);
    MsgWriteByte(msg, g_pRoomData->m_ownSeat);
    SendQuiet(msg);
    // Clearing the flag makes the reply go out once; a second call for the same question returns
    // at the check on top.
    m_pendingInvite.flag = 0;
}

// --- the inviter's side ------------------------------------------------------------------------

void CStateRoom::OnInterMotionInvited(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    std::string nickname;
    uint8_t     accepted = 0, variant = 0, seat = 0;
    int32_t     card     = 0;
    // The further fields are read only for result 0, because reading them after an error result
    // could mark a valid short message as bad. If the result itself cannot be read it stays 0, and
    // the bad state is caught below.
    if (result == 0) {
        msg >> nickname;
        MsgReadByte(msg, accepted);
        msg.ReadData(&card, 4);
        MsgReadByte(msg, variant);
        MsgReadByte(msg, seat);
    }
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("interaction answer (2129): %u bytes, too short; ignored",
                        static_cast<unsigned>(msg.GetSize() - MSG_HEADER_SIZE));
        return;
    }
    // Any answer ends the invitation, so later invitations are asked again.
    g_pRoomData->m_interactInvite = 0;
    g_pRoomData->m_invitedSeat    = -1;
    switch (result) {
        case -3: hall::Box(1, "玩家昵称不符"); return;
        case -2: hall::Box(1, "未找到该玩家"); return;
        case -1: hall::Box(1, "该卡片未装备"); return;
        case 0: break;
        default: return;
    }
    // An acceptance needs no box, since the start message brings the motion. Only a refusal is
    // reported.
    if (accepted != 0) {
        return;
    }
    if (const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat)) {
        // strnlen bounds the copy by the array's size, so a nickname that fills the array without
        // a terminator is still read correctly.
        const std::string name(player->nickname, strnlen(player->nickname, sizeof player->nickname));
        hall::BoxGbk(1, Gbk("玩家") + name + Gbk("已经拒绝您的请求"));
    }
}

// --- the start -----------------------------------------------------------------------------------

int32_t CStateRoom::GetPairPartner(int32_t seat) const {
    return IsSeat(seat) ? m_pairPartner[seat] : -1;
}

// Records one direction only. OnInterMotionStart calls it for each figure that exists, with the
// seats exchanged, to link the two both ways. For other cards the partner entry is left as it was.
void CStateRoom::SetPairLink(int32_t card, int32_t seat, int32_t partner) {
    if (!(IsDoubleDance(card) || card == SNOWBALL_CARD) || !IsSeat(seat)) {
        return;
    }
    if (CRoomAvatar* const avatar = GetSeatAvatar(seat)) {
        avatar->SetSpecialItemFlag();
    }
    m_pairPartner[seat] = partner;
}

void CStateRoom::ReleasePairLink(int32_t seat) {
    if (!IsSeat(seat)) {
        return;
    }
    // Taken before the loop, which resets the seat's own entry in its first round. Without the
    // copy the partner could not be found and would stay linked. A partner of -1 fails IsSeat and
    // is skipped.
    const int32_t partner = m_pairPartner[seat];
    for (const int32_t s : {seat, partner}) {
        if (!IsSeat(s)) {
            continue;
        }
        if (CRoomAvatar* const avatar = GetSeatAvatar(s)) {
            avatar->modeFlags[ROOM_AVATAR_SEATED] = 0;
        }
        m_pairPartner[s] = -1;
    }
}

// Cards not named here keep the facing the figure already has. For 100893 and 100894 the signs are
// opposite, so a man and a woman look in opposite directions within either card.
void CStateRoom::FaceForMotion(int32_t card, int32_t seat) {
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    const CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (avatar == nullptr || player == nullptr) {
        return;
    }
    const bool male = player->gender != 0;
    if (card == 100893) {
        avatar->yawDegrees = male ? 90.0f : -90.0f;
    } else if (card == 100894) {
        avatar->yawDegrees = male ? -90.0f : 90.0f;
    } else if (card >= 101180 && card <= 101182) {
        avatar->yawDegrees = 270.0f;
    } else if (IsDoubleDance(card)) {
        avatar->yawDegrees = 0.0f;
    }
}

int32_t CStateRoom::FaceEachOther(int32_t seat, int32_t other) {
    CRoomAvatar* const thrower = GetSeatAvatar(seat);
    CRoomAvatar* const target  = GetSeatAvatar(other);
    if (thrower == nullptr || target == nullptr) {
        return 0;
    }
    // Both end points are fixed at the throw. UpdateSnowball flies along this line and does not
    // ask the figures for their position again.
    m_snowball.from = thrower->position;
    m_snowball.to   = target->position;
    const float dx  = target->position.x - thrower->position.x;
    const float dy  = target->position.y - thrower->position.y;
    const float dz  = target->position.z - thrower->position.z;
    const int32_t distance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    // With atan2(dx, dz), yaw 0 looks along +z and 90 along +x. A target 50 units away on +x gives
    // the thrower 90 degrees and the target 270, so they look at each other.
    const float toward = std::atan2(dx, dz) * 180.0f / 3.14159265f;
    thrower->yawDegrees = toward;
    target->yawDegrees  = toward + 180.0f;
    // The emitter is made at the first throw and reused afterwards, hence the reset before the new
    // effect is created.
    if (m_snowball.emitter == nullptr) {
        m_snowball.emitter = std::make_unique<CEffectEmitter>();
    }
    EmitterReset(*m_snowball.emitter);
    EmitterCreate(*m_snowball.emitter, SNOWBALL_FLY, 2, 0, nullptr);
    return distance;
}

void CStateRoom::PlaceForPairMotion(int32_t seat, int32_t kind) {
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (avatar == nullptr) {
        return;
    }
    // For kinds 0 to 8 this is the same gap that RoomInvitedOffset returns, so the spot tested
    // here is the one the invited figure will be given. Change the two together.
    const float d  = kind == 0 ? 42.0f : 36.0f;
    const Vec3  at = avatar->position;
    if (avatar->IsWalkableAt(at.x + d, at.y, at.z)) {
        return;  // the partner stands at +d
    }
    // Moving the inviter back by d frees his old place for the partner. With kind 0 at x = 100 and
    // 142 blocked, he goes to 58 and the partner's offset of 42 lands on 100.
    const Vec3 tries[] = {{at.x - d, at.y, at.z}, {at.x - d, at.y, at.z + 20}, {at.x - d, at.y, at.z - 20}};
    for (const Vec3& t : tries) {
        if (avatar->IsWalkableAt(t.x, t.y, t.z)) {
            avatar->SetPosition(t.x, t.y, t.z);
            return;
        }
    }
    // Nowhere walkable beside it: the fixed spots, by how many pairs already stand on them.
    int32_t taken = 0;
    for (int32_t s = 0; s < PLAY_SEATS; ++s) {
        const CRoomAvatar* const a = GetSeatAvatar(s);
        if (a != nullptr && a != avatar && a->pairState != 0) {
            const float x = a->position.x;
            if (x == -72.0f || x == -66.0f || x == -42.0f || x == -36.0f) {
                ++taken;
            }
        }
    }
    constexpr Vec3 spotsFirst[3] = {{-72, 1, -112}, {-42, 1, -92}, {-92, 1, -112}};
    constexpr Vec3 spotsOther[3] = {{-66, 1, -112}, {-46, 1, -92}, {-86, 1, -112}};
    const Vec3 spot = taken < 3 ? (kind == 0 ? spotsFirst : spotsOther)[taken] : tries[2];
    avatar->SetPosition(spot.x, spot.y, spot.z);
}

void CStateRoom::SuspendWornStates(int32_t seat) {
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (avatar == nullptr) {
        return;
    }
    // All ten come back at the end, so none is kept from an earlier motion.
    for (int32_t i = 0; i < 10; ++i) {
        // Call this once per motion. A second call before EndPairMotions would save the zeros
        // written here and the worn states would be lost. The busy check in OnInterMotionStart
        // prevents that.
        m_pairSavedStates[i][seat]                  = avatar->modeFlags[PAIR_STATE_FLAGS[i]];
        avatar->modeFlags[PAIR_STATE_FLAGS[i]] = 0;
    }
}

void CStateRoom::PlayPairMotion(int32_t seat, bool inviterMale, bool invitedMale, int32_t kind,
                                int32_t role) {
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (avatar == nullptr) {
        return;
    }
    // A woman inviting a man to kind 5 is turned to 90 degrees. This runs after FaceForMotion and
    // so has the last word on the inviter's facing.
    if (kind == 5 && role == 1 && !inviterMale && invitedMale) {
        avatar->yawDegrees = 90.0f;
    }
    CAvatarModel* const model = avatar->GetModel();
    if (model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    const RoomPairMotion m    = RoomPairMotionOf(kind, inviterMale, invitedMale, role);
    // The library is asked for the motion by the gender of the figure that plays it, not by that
    // of the partner.
    const bool           male = role == 1 ? inviterMale : invitedMale;
    model->PlayMotion(g_pMotionLib->GetMotion(m.category, static_cast<uint32_t>(m.index), male), 0,
                      m.restart, 0, 0, -1, -1);
}

void CStateRoom::OnInterMotionStart(CMsg& msg) {
    std::string first, second;
    int32_t     card    = 0;
    uint8_t     variant = 0;
    msg >> first >> second;
    msg.ReadData(&card, 4);
    MsgReadByte(msg, variant);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("pair motion start (2132): %u bytes, too short; ignored",
                        static_cast<unsigned>(msg.GetSize() - MSG_HEADER_SIZE));
        return;
    }
    const auto playSeatOf = [](const std::string& name) {
        // Only play seats are searched, so the name of someone on another seat gives -1 and the
        // start is ignored.
        for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
            const CPlayerInfo* const p = g_pRoomData->GetSeatPlayer(seat);
            if (p != nullptr && name == std::string(p->nickname, strnlen(p->nickname, sizeof p->nickname))) {
                return seat;
            }
        }
        return -1;
    };
    const int32_t a = playSeatOf(first);
    const int32_t b = playSeatOf(second);
    if (a < 0 || b < 0 || a == b) {
        MRV_LOG_WARNING("pair motion start (2132): the pair sits on play seats %d and %d; nothing starts",
                        static_cast<int>(a), static_cast<int>(b));
        return;
    }
    const std::optional<int32_t> kind = InterMotionKindOf(card, variant);
    if (!kind) {
        MRV_LOG_WARNING("pair motion start (2132) for card %d variant %u: not in the catalogue; ignored",
                        static_cast<int>(card), static_cast<unsigned>(variant));
        return;
    }
    CRoomAvatar* const inviter = GetSeatAvatar(a);
    CRoomAvatar* const invited = GetSeatAvatar(b);
    const int32_t      own     = g_pRoomData->m_ownSeat;
    const bool         local   = own == a || own == b;
    // One busy figure stops the start for both. The test stands before the first change of state,
    // and only a client whose own player is in the pair shows the box.
    if ((inviter != nullptr && inviter->interaction != 0) || (invited != nullptr && invited->interaction != 0)) {
        if (local) {
            hall::Box(1, BUSY_TEXT);
        }
        return;
    }
    m_startCard    = card;
    m_startVariant = variant;
    m_motionKind   = *kind;
    if (local) {
        m_localTakesPart = 1;
    }
    const bool inviterMale = g_pRoomData->GetSeatPlayer(a)->gender != 0;
    const bool invitedMale = g_pRoomData->GetSeatPlayer(b)->gender != 0;
    const bool snowball    = card == SNOWBALL_CARD;
    int32_t    distance    = 0;
    const auto begin = [this, card](CRoomAvatar& avatar, int32_t seat, int32_t partner) {
        // A walking figure is taken out of its walk before the link and the placing.
        if (avatar.walkState == 1) {
            avatar.BeginInteraction();
        }
        SetPairLink(card, seat, partner);
        m_savedFacing[seat] = avatar.yawDegrees;
    };
    if (inviter != nullptr) {
        begin(*inviter, a, b);
        if (snowball) {
            distance = FaceEachOther(a, b);
        } else {
            FaceForMotion(card, a);
        }
        inviter->interaction = 1;
        // The fixed spot's kinds keep the place they were started from, to go back to.
        if (!snowball && *kind != 18 && *kind != 19) {
            PlaceForPairMotion(a, *kind);
        }
        SuspendWornStates(a);
        // With a woman inviting to kind 15 or 16 the two change places first. If she stands at x =
        // 10 and a man at 50, she moves to 50, and the offset of -28 for kind 15 then puts him at
        // 22.
        if ((*kind == 15 || *kind == 16) && !inviterMale && invited != nullptr) {
            std::swap(inviter->position, invited->position);
            inviter->SetPosition(inviter->position.x, inviter->position.y, inviter->position.z);
            invited->SetPosition(invited->position.x, invited->position.y, invited->position.z);
        }
        if (*kind == 18 || *kind == 19) {
            for (const int32_t s : {a, b}) {
                if (CRoomAvatar* const f = GetSeatAvatar(s)) {
                    f->yawDegrees       = 0.0f;
                    m_positionSaved[s]  = 1;
                    m_savedPosition[s]  = f->position;
                    f->SetPosition(FIXED_SPOT.x, FIXED_SPOT.y, FIXED_SPOT.z);
                }
            }
        }
        // The pair state and the motion are set in the same call. EndPairMotions ends any figure
        // that has the state but no playing motion, so a frame between the two would end the pair
        // at once.
        inviter->SetPairState(1);
        PlayPairMotion(a, inviterMale, invitedMale, *kind, 1);
    }
    if (invited != nullptr) {
        begin(*invited, b, a);
        if (!snowball) {
            FaceForMotion(card, b);
        }
        invited->interaction = 1;
        SuspendWornStates(b);
        if (*kind == 18 || *kind == 19) {
            // With an inviter present, his block has already saved this position and moved the
            // figure. Saving again would store the fixed spot, and the figure would never return
            // to its own place.
            if (m_positionSaved[b] == 0) {
                m_positionSaved[b] = 1;
                m_savedPosition[b] = invited->position;
            }
            invited->SetPosition(FIXED_SPOT.x, FIXED_SPOT.y, FIXED_SPOT.z);
            m_fixedSpotPair = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
        } else if (const std::optional<float> dx = RoomInvitedOffset(*kind, invitedMale);
                   dx && inviter != nullptr) {
            // Read only now, after the inviter has been placed and perhaps exchanged, because the
            // offset counts from his final position.
            const Vec3 at = inviter->position;
            invited->SetPosition(at.x + *dx, at.y, at.z);
        }
        invited->SetPairState(1);
        PlayPairMotion(b, inviterMale, invitedMale, *kind, 2);
    }
    if (snowball) {
        m_snowball.active   = 1;
        m_snowball.duration = RoomSnowballDuration(distance);
        m_snowball.start    = Now();
        m_snowball.burst    = 0;
        // Each client in the room runs this start, but only the thrower's reports the throw, so it
        // is sent once.
        if (own == a) {
            hall::SendEmpty(MSG_SNOWBALL_THROWN);
        }
    }
}

// --- the frame -----------------------------------------------------------------------------------

void CStateRoom::EndPairMotions() {
    bool ended = false;
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        // Both flags are needed: a figure in some other interaction has no pair state and is left
        // alone here.
        if (avatar == nullptr || avatar->interaction == 0 || avatar->pairState == 0 ||
            MotionPlaying(*avatar)) {
            continue;
        }
        // The fixed spot's pair goes back where it stood, on every client alike.
        const uint8_t p = m_fixedSpotPair[0], q = m_fixedSpotPair[1];
        // Whichever of the two ends first takes both back. The saved marks are then cleared and
        // the pair set to 255, so the second figure's end does not move them again.
        if (IsSeat(p) && IsSeat(q) && m_positionSaved[p] != 0 && m_positionSaved[q] != 0 &&
            (seat == p || seat == q)) {
            for (const uint8_t s : {p, q}) {
                if (CRoomAvatar* const f = GetSeatAvatar(s)) {
                    f->SetPosition(m_savedPosition[s].x, m_savedPosition[s].y, m_savedPosition[s].z);
                }
                m_positionSaved[s] = 0;
            }
            m_fixedSpotPair = {255, 255};
        }
        // A figure whose seated flag is set keeps its present facing; otherwise the one stored at
        // the start returns. The test reads the flag before the loop below writes the saved worn
        // states back.
        if (avatar->modeFlags[ROOM_AVATAR_SEATED] == 0) {
            avatar->yawDegrees = m_savedFacing[seat];
        }
        for (int32_t i = 0; i < 10; ++i) {
            // Uses the same table and order as SuspendWornStates. If an entry is added or moved,
            // both loops and the saved array must follow.
            avatar->modeFlags[PAIR_STATE_FLAGS[i]] = m_pairSavedStates[i][seat];
        }
        avatar->pairState   = 0;
        avatar->interaction = 0;
        ended               = true;
    }
    if (ended) {
        m_localTakesPart = 0;
    }
}

void CStateRoom::UpdateSnowball() {
    if (m_snowball.active == 0 || m_snowball.emitter == nullptr) {
        return;
    }
    // A flight of 800 ms moves the ball until 700, bursts there and is cleared at 1900. With a
    // duration of 0 burstAt is 0 too, so the flight branch and its division by dur are never
    // reached.
    const uint32_t elapsed = Now() - m_snowball.start;
    const uint32_t dur     = m_snowball.duration;
    // The burst takes the flight's last 100 ms; a shorter flight flies whole first.
    const uint32_t burstAt = dur > 100 ? dur - 100 : dur;
    if (elapsed < burstAt) {
        const float t  = static_cast<float>(elapsed) / static_cast<float>(dur);
        // The ball travels 26 units above the straight line between the two figures' positions,
        // and the burst uses the same height.
        const Vec3  at = {m_snowball.from.x + (m_snowball.to.x - m_snowball.from.x) * t,
                          m_snowball.from.y + (m_snowball.to.y - m_snowball.from.y) * t + 26.0f,
                          m_snowball.from.z + (m_snowball.to.z - m_snowball.from.z) * t};
        EmitterPlace(*m_snowball.emitter, at, {}, {1.0f, 1.0f, 1.0f});
    } else if (elapsed >= dur + 1100) {
        EmitterReset(*m_snowball.emitter);
        m_snowball.active = 0;
        m_snowball.start  = 0;
        m_snowball.phase  = 1;
    } else if (m_snowball.burst == 0) {
        // Made once, so it plays through rather than starting again each frame.
        m_snowball.burst = 1;
        EmitterReset(*m_snowball.emitter);
        EmitterCreate(*m_snowball.emitter, SNOWBALL_BURST, 2, 0, nullptr);
        const Vec3 at = {m_snowball.to.x, m_snowball.to.y + 26.0f, m_snowball.to.z};
        EmitterPlace(*m_snowball.emitter, at, {}, {16.0f, 16.0f, 16.0f});
    }
}
