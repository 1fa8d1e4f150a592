// The gift and choice records after a festive song, their split per seat, the stands and poses
// of the reveal staging and the turn plate's bytes.

#include "state/gameplay/StateGameplay_Gifts.h"

#include <algorithm>

#include "dialog/statis/StatisticDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Rounds.h"

namespace {

constexpr size_t kGiftNameMax = 16;  // a nickname field holds 16 bytes and its terminator

// The smallest wire size of one record: the code or count fields and two empty texts.
size_t GiftRecordBytes(uint16_t id) {
    // Gives 7 bytes for MSG_GIFT_RECORDS, 10 for the repeated kind and 2 for choices, counting an
    // empty text as one byte. It is a lower bound only: a count can pass against it and the body
    // still run short, which OnMessage finds out after reading.
    switch (id) {
        case MSG_GIFT_RECORDS: return 4 + 1 + 1 + 1;
        case MSG_GIFT_RECORDS_REPEATED: return 4 + 1 + 1 + 4;
        default: return 1 + 1;
    }
}

// Split later compares these names for equality with the seat names, so a longer name can match a
// seat only in its cut form.
std::string GiftReadName(CMsg& msg) {
    std::string name;
    msg >> name;
    return GbkTruncate(name, kGiftNameMax);
}

struct GiftWireRecord {
    PlayGift gift;
    // Stays 1 for the message kinds that carry no repeat count, so their records are appended
    // once.
    uint32_t times = 1;
};

// Row count - 1 holds the stands for that many dancers, in slot order. Shorter rows are filled up
// with default entries, which PlayRevealStand never hands out. The later pairs stand further out
// to the sides and at a smaller z, which is nearer to the gift camera at z -257.
constexpr Vec3 kRevealStands[6][6] = {
    {{12, 0, 40}},
    {{-10, 0, 40}, {30, 0, 40}},
    {{12, 0, 40}, {-26, 0, 2}, {47, 0, 2}},
    {{-10, 0, 40}, {30, 0, 40}, {-35, 0, -11}, {55, 0, -11}},
    {{12, 0, 40}, {-26, 0, 21}, {47, 0, 2}, {-56, 0, -33}, {77, 0, -33}},
    {{-10, 0, 40}, {30, 0, 40}, {-44, 0, 2}, {65, 0, 2}, {-70, 0, -33}, {90, 0, -33}},
};

constexpr uint8_t kFlyingPose  = 45;
constexpr uint8_t kCarriedPose = 48;
constexpr uint8_t kIdlePose    = 21;
// The ceremony list's entries before the poses are the punishments.
constexpr uint32_t kFirstPoseEntry = 5;

constexpr int32_t kSmallEnvelope = 100965, kFatEnvelope = 100966;
constexpr int32_t kGiftItems[]   = {101250, 101251, 202102, 202103};

}  // namespace

// --- the records ---------------------------------------------------------------------------

PlayGiftOutcome CPlayGiftRecords::OnMessage(CMsg& msg) {
    // The whole message is read into a local list and goes to m_pending only once every field has
    // been read, so a refused message leaves the pending records as they were.
    const uint16_t id = msg.GetID();
    if (id != MSG_GIFT_RECORDS && id != MSG_GIFT_RECORDS_REPEATED && id != MSG_GIFT_CHOICES) {
        return PlayGiftOutcome::Refused;
    }
    uint32_t count = 0;
    // The count is checked by division, so a huge value cannot overflow a product. With 20 bytes
    // left, MSG_GIFT_RECORDS allows 20 / 7 = 2 records and a count of 3 is refused.
    MsgReadDword(msg, count);
    // A count the body cannot hold is refused before anything is read or reserved.
    if (msg.IsBad() || count > msg.GetRemaining() / GiftRecordBytes(id)) {
        MRV_LOG_WARNING("gift records %u: %u records do not fit the message; ignored", unsigned(id),
                        unsigned(count));
        return PlayGiftOutcome::Refused;
    }
    std::vector<GiftWireRecord> records(count);
    for (GiftWireRecord& r : records) {
        if (id == MSG_GIFT_CHOICES) {
            // A choice has no code on the wire, only two names. The fixed code lets it share the
            // pending list with the gifts.
            r.gift.code     = PLAY_CHOICE_CODE;
            r.gift.sender   = GiftReadName(msg);
            r.gift.receiver = GiftReadName(msg);
            continue;
        }
        uint32_t code = 0;
        MsgReadDword(msg, code);
        r.gift.code     = static_cast<int32_t>(code);
        r.gift.sender   = GiftReadName(msg);
        r.gift.receiver = GiftReadName(msg);
        if (id == MSG_GIFT_RECORDS) {
            MsgReadByte(msg, r.gift.value);
        } else {
            MsgReadDword(msg, r.times);
            // Only the low byte of the repeat count becomes the value: 300 gives 44. The number of
            // copies kept is worked out separately from the full count, and a count of 0 appends
            // nothing.
            r.gift.value = static_cast<uint8_t>(r.times % 256);
        }
    }
    // Tested once after the loop, before anything is appended, so that no half-read record reaches
    // the pending list.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("gift records %u are short; ignored", unsigned(id));
        return PlayGiftOutcome::Refused;
    }
    for (const GiftWireRecord& r : records) {
        if (r.times > PLAY_GIFT_REPEAT_MAX) {
            MRV_LOG_WARNING("a gift record repeated %u times is kept %u times", unsigned(r.times),
                            unsigned(PLAY_GIFT_REPEAT_MAX));
        }
        // False means the pending list is full, so the rest of the message is dropped. The outcome
        // below is still chosen as usual.
        if (!Append(r.gift, std::min(r.times, PLAY_GIFT_REPEAT_MAX))) {
            break;
        }
    }
    // Tested before m_split, so an empty message neither uses up the reveal nor is reported as
    // Kept after one has been chosen.
    if (count == 0) {
        return PlayGiftOutcome::Empty;
    }
    if (m_split) {
        return PlayGiftOutcome::Kept;
    }
    // The first message with records picks the reveal, and the flag is set here, not in Split.
    // Later messages return Kept and their records just wait in m_pending.
    m_split = true;
    return id == MSG_GIFT_CHOICES ? PlayGiftOutcome::RevealB : PlayGiftOutcome::RevealA;
}

// Adds the same gift the given number of times. Copies added before the limit is reached stay in
// the list, and false tells the caller to stop.
bool CPlayGiftRecords::Append(const PlayGift& gift, uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) {
        if (m_pending.size() >= PLAY_GIFT_PENDING_MAX) {
            // The warning is logged once per object, however many records are dropped after it.
            if (!m_fullLogged) {
                m_fullLogged = true;
                MRV_LOG_WARNING("gift records past %zu are dropped", PLAY_GIFT_PENDING_MAX);
            }
            return false;
        }
        m_pending.push_back(gift);
    }
    return true;
}

CPlayGiftRecords::SeatLists CPlayGiftRecords::Split(const std::array<std::string, 6>& names,
                                                    const std::array<bool, 6>& seated) {
    SeatLists lists;
    // There is no early exit from the seat loop: a gift goes to its sender's sent list and its
    // receiver's received list, and seats sharing a name each get a copy. A gift that names nobody
    // seated ends up in no list.
    for (const PlayGift& gift : m_pending) {
        for (size_t seat = 0; seat < names.size(); ++seat) {
            // The name of an empty seat is not compared, so a blank or leftover one cannot collect
            // gifts.
            if (!seated[seat]) {
                continue;
            }
            if (names[seat] == gift.sender) {
                lists.sent[seat].push_back(gift);
            }
            if (names[seat] == gift.receiver) {
                lists.received[seat].push_back(gift);
            }
        }
    }
    // The records are handed over once; another call returns only what was appended since.
    m_pending.clear();
    return lists;
}

// --- the staging ---------------------------------------------------------------------------

Vec3 PlayRevealStand(uint32_t count, uint32_t slot) {
    // Keeps count - 1 from wrapping at 0 and the slot inside the filled part of its row. Three
    // dancers and slot 1 give {-26, 0, 2}; slot 3 of three gives a default Vec3.
    if (count < 1 || count > 6 || slot >= count) {
        return Vec3{};
    }
    return kRevealStands[count - 1][slot];
}

std::optional<PlayRevealArrangements> ChooseRevealArrangements(const std::array<bool, 6>& present,
                                                               const std::array<bool, 6>& male) {
    uint32_t total = 0, men = 0;
    for (size_t slot = 0; slot < present.size(); ++slot) {
        total += present[slot] ? 1 : 0;
        men += present[slot] && male[slot] ? 1 : 0;
    }
    // Without a man, or with six, nothing is chosen and the caller keeps the arrangements already
    // in its setup. Past this point men is 1 to 5, so both subtractions of 1 below stay in range.
    if (men == 0 || men >= 6) {
        return std::nullopt;
    }
    // With no woman present the count is taken as if women filled the six places: 4 men alone give
    // 2, so women - 1 cannot wrap.
    const uint32_t women    = total - men != 0 ? total - men : 6 - men;
    // Yields 0, 1, 3, 6, 10 for k from 0 to 4. The pairs are crossed: the female pair comes from
    // the number of men and the male pair from the number of women. Three men and two women give
    // male 2, femalePair 3, female 1 and malePair 1.
    const auto     triangle = [](uint32_t k) { return static_cast<uint8_t>(k * (k + 1) / 2); };
    PlayRevealArrangements a;
    a.male       = static_cast<uint8_t>(men - 1);
    a.femalePair = triangle(men - 1);
    a.female     = static_cast<uint8_t>(women - 1);
    a.malePair   = triangle(women - 1);
    return a;
}

uint8_t PlayCeremonyPose(uint8_t pose) {
    return pose < PLAY_CEREMONY_POSES ? pose : PLAY_NO_CEREMONY_POSE;
}

PlayRevealPose PlayRevealPoseOf(bool flying, bool carrier, uint8_t ceremonyPose) {
    // The order is the priority: flying beats carrying, and both beat the ceremony pose. The
    // second field tells whether the motion loops; only a ceremony pose does not.
    if (flying) {
        return {kFlyingPose, true};
    }
    if (carrier) {
        return {kCarriedPose, true};
    }
    const uint8_t pose = PlayCeremonyPose(ceremonyPose);
    if (pose != PLAY_NO_CEREMONY_POSE) {
        // Pose 0 is entry 5 of the ceremony list. If the list has no motion for the entry, the
        // dancer falls through to the idle pose.
        if (const auto category = PlayCeremonyMotion(kFirstPoseEntry + pose)) {
            return {*category, false};
        }
    }
    return {kIdlePose, true};
}

// --- the turn plate ------------------------------------------------------------------------

std::optional<PlayTurnPlate> ReadPlayTurnPlate(CMsg& msg, uint32_t playerCount,
                                               const std::array<bool, 6>& seated) {
    PlayTurnPlate plate;
    // Seats that are empty or past the player count keep this value, as the loops below do not
    // write them.
    plate.poses.fill(PLAY_NO_CEREMONY_POSE);
    const uint32_t seats = std::min<uint32_t>(playerCount, 6);
    std::array<uint8_t, 6> bytes{};
    // Bytes are read for empty seats too, because the message holds one per seat in order;
    // skipping one would shift all that follow.
    for (uint32_t seat = 0; seat < seats; ++seat) {
        MsgReadByte(msg, bytes[seat]);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("turn plate with fewer than %u seat bytes; ignored", unsigned(seats));
        return std::nullopt;
    }
    for (uint32_t seat = 0; seat < seats; ++seat) {
        if (!seated[seat]) {
            continue;
        }
        // An index past the ceremony poses poses as none.
        const uint8_t pose =
            PlayCeremonyPoseMotion(bytes[seat]) ? bytes[seat] : PLAY_NO_CEREMONY_POSE;
        plate.poses[seat] = pose;
        if (pose != PLAY_NO_CEREMONY_POSE) {
            // The last seated player with a valid pose decides the result. If seats 1 and 4 both
            // have one, seat 4's is kept.
            plate.result = pose;
        }
    }
    return plate;
}

// --- the local gift stock ------------------------------------------------------------------

StatisGiftStock PlayGiftStockOf(const CPlayerInfo* local, const std::vector<CMyItem>& items) {
    StatisGiftStock stock;
    // An item with a count of 0 or less still counts as one piece.
    const auto pieces = [](const CMyItem& item) { return std::max<int32_t>(item.count, 1); };
    for (const CMyItem& item : items) {
        if (item.code == kSmallEnvelope) {
            stock.smallEnvelopes += pieces(item);
        } else if (item.code == kFatEnvelope) {
            stock.fatEnvelopes += pieces(item);
        } else if (std::find(std::begin(kGiftItems), std::end(kGiftItems), item.code) !=
                   std::end(kGiftItems)) {
            stock.gifts += pieces(item);
        }
    }
    // The fat envelope goes first when both kinds are held; 0 means there is none.
    stock.equippedEnvelope = stock.fatEnvelopes > 0    ? kFatEnvelope
                             : stock.smallEnvelopes > 0 ? kSmallEnvelope
                                                        : 0;
    if (local != nullptr) {
        stock.gender        = local->gender;
        stock.currencies[0] = local->gMoney;
        stock.currencies[1] = local->mMoney;
    }
    return stock;
}

// --- the play state: the outcome of the records, the staging, the turn plate ---------------

#include "2DControl/CtlEffect.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "gamedata/room/ReplayRecorder.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"

namespace {

constexpr Vec3     kGiftCameraEye{2, 120, -257};
constexpr Vec3     kGiftCameraTarget{15, -22, 187};
// Far outside the gift camera's view; reveal B parks the dancers here.
constexpr Vec3     kGiftHidden{10000, -10000, 10000};
constexpr uint32_t kGiftEmptyFadeMs = 1000;
constexpr uint8_t  kGiftFacing = 2;

}  // namespace

void CStateGameplay::OnGiftRecords(PlayGiftOutcome outcome) {
    switch (outcome) {
        case PlayGiftOutcome::RevealA:
            BeginGiftReveal(CPlayGiftReveal::Kind::A);
            return;
        case PlayGiftOutcome::RevealB:
            BeginGiftReveal(CPlayGiftReveal::Kind::B);
            return;
        case PlayGiftOutcome::Empty:
            break;
        // Kept and Refused change nothing on the play state.
        default:
            return;
    }
    // Nothing to reveal: the player closes the results, or play leaves for the room.
    if (m_result) {
        m_result->EnableOk();
        return;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (UI() != nullptr) {
        UI()->FadeOut(kGiftEmptyFadeMs);
    }
    m_session->nextState = PLAY_STATE_ROOM;
}

void CStateGameplay::BeginGiftReveal(CPlayGiftReveal::Kind kind) {
    CPlaySession& s = *m_session;
    const auto lists = s.giftRecords.Split(m_room.names, s.seatPlayers);
    PlayRevealSetup setup;
    setup.festiveKind = m_room.festiveKind;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        // The lists are by room seat but the setup is by dancer slot. A seat whose slot is out of
        // range has its lists left out.
        const uint8_t slot = s.seatSlot[seat];
        if (slot < PLAY_SEATS) {
            setup.slots[slot].sent     = lists.sent[seat];
            setup.slots[slot].received = lists.received[seat];
        }
    }
    // Saving comes before the staging, which puts the recorder on hold, and before the results
    // dialog is destroyed, since the choice to save is read from it.
    if (m_result && m_result->GetSaveReplay() != 0 && !s.rules.spectator && m_recorder) {
        m_recorder->Save(ReplayFolder());
    }
    StageGiftReveal(kind, std::move(setup));
    if (m_result) {
        // The hook is cleared before the dialog goes, so it is not left pointing at a destroyed
        // one.
        s.hooks.resultDialog = nullptr;
        m_result.reset();
    }
}

void CStateGameplay::StageGiftReveal(CPlayGiftReveal::Kind kind, PlayRevealSetup setup) {
    CPlaySession& s = *m_session;
    const bool    b = kind == CPlayGiftReveal::Kind::B;
    // The state owns this camera and the manager gets a plain pointer, so it must live as long as
    // the manager uses it.
    m_revealCamera  = std::make_unique<CCamera>();
    m_revealCamera->InitLookAt(kGiftCameraEye, kGiftCameraTarget);
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(m_revealCamera.get());
    }
    if (b) {
        std::array<bool, PLAY_SEATS> present{}, male{};
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            const CDancer* const dancer = slot < s.dancerCount ? s.slots[slot].get() : nullptr;
            present[slot] = dancer != nullptr;
            male[slot]    = dancer != nullptr && dancer->gender != 0;
        }
        if (const auto a = ChooseRevealArrangements(present, male)) {
            setup.maleArrangement   = a->male;
            setup.femaleArrangement = a->female;
            setup.malePair          = a->malePair;
            setup.femalePair        = a->femalePair;
        }
    }
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (uint8_t i = 0; i < PLAY_SEATS; ++i) {
        // The replay's dancers leave the stage for good.
        if (std::unique_ptr<CDancer>& replay = s.replays[i]) {
            // Both models are reached through the replay dancer, so they have to be detached
            // before the reset below. The parent check leaves alone a model that hangs elsewhere.
            for (CAvatarModel* const model : {replay->GetModel(), replay->GetCompanion()}) {
                if (root != nullptr && model != nullptr && model->GetParent() == root) {
                    root->RemoveChild(model);
                }
            }
            replay->HideHitEffect();
            replay->ClearHandTrails();
            replay.reset();
        }
        CDancer* const dancer = i < s.dancerCount ? s.slots[i].get() : nullptr;
        const uint8_t  seat   = s.SeatOfDancer(dancer);
        // A slot without a seated dancer gets no tag, pose or stand, though its replay dancer has
        // already been removed above.
        if (dancer == nullptr || seat >= PLAY_SEATS || !m_room.seated[seat]) {
            continue;
        }
        // The tag is placed by slot i while name and team come from the seat; the two numbers can
        // differ.
        if (m_screen) {
            m_screen->ShowNameTag(i, m_room.names[seat], PlayTeamColour(m_room.teams[seat]),
                                  dancer == s.rules.dancer);
        }
        const CPlayerInfo* const player = m_room.players[seat].get();
        const PlayRevealPose     pose   = PlayRevealPoseOf(
            m_room.looks[seat].flying, m_room.looks[seat].carrier,
            player != nullptr ? player->ceremonyPose : PLAY_NO_CEREMONY_POSE);
        if (g_pMotionLib != nullptr && dancer->GetModel() != nullptr) {
            dancer->GetModel()->PlayMotion(
                g_pMotionLib->GetRandomMotion(pose.category, dancer->gender != 0), pose.loop ? 1 : 0,
                1, 0, 0, -1, -1);
        }
        if (root != nullptr) {
            if (CAvatarModel* const companion = dancer->GetCompanion();
                companion != nullptr && companion->GetParent() == root) {
                root->RemoveChild(companion);
            }
            if (CAvatarModel* const model = dancer->GetModel();
                model != nullptr && model->GetParent() != root) {
                root->AddChild(model);
            }
        }
        // Only reveal A moves the dancers to the stands. In reveal B they must still be in their
        // stage places when the reveal starts, as it records them.
        if (!b) {
            dancer->basePosition = PlayRevealStand(s.dancerCount, i);
            dancer->SetFacing(kGiftFacing);
            dancer->Update();
        }
        if (m_screen) {
            playscreen::Restart(m_screen->Effect("TransHongbao1"));
        }
    }
    if (m_sel.gameKind == 2) {
        DestroyHearts();  // the couples' heart frames leave with the song
    }
    if (m_recorder) {
        m_recorder->Hold();
    }
    // The reveal keeps each dancer's stage place to put it back; reveal B then hides them.
    StartGiftReveal(kind, std::move(setup));
    if (b) {
        for (uint8_t i = 0; i < PLAY_SEATS && i < s.dancerCount; ++i) {
            if (CDancer* const dancer = s.slots[i].get()) {
                dancer->basePosition = kGiftHidden;
                dancer->Update();
            }
        }
    }
}

// StageGiftReveal reads the poses stored here, so a plate affects the staging only if it comes
// first. A seated player without a valid pose has any earlier one overwritten with none.
void CStateGameplay::OnTurnPlate(const PlayTurnPlate& plate) {
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (m_room.seated[seat] && m_room.players[seat]) {
            m_room.players[seat]->ceremonyPose = plate.poses[seat];
        }
    }
    m_turnPlate = std::make_unique<CTurnPlateDlg>();
    m_turnPlate->SetResult(plate.result);
}
