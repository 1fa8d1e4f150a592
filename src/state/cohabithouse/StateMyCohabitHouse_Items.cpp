// The shared house's item replies: the item show over a resident's head (14006) and its
// animation-then-labels cycle, the local player's worn items and held-item flags (7001), a
// resident's new outfit (13057), the item counters and special-item slots (7018), and the task
// list that decides the task mark (13034).
//
// The one rule: a reply is read whole before anything changes; a short one, a count that cannot
// fit or a resident past the two changes nothing and is logged. The house's held-item table
// numbers its flags 1 to 29 and writes them into the record's one flag array through
// `HeldFlagIndex`, so every screen reads the same flags.

#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "gamedata/house/HouseCounters.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemUseAnim.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t PACK_ANIMATION_MS = 10000;  // the item show over the head
constexpr uint32_t PACK_LABELS_MS    = 40000;  // then the head labels again
constexpr uint16_t PLACE_WORN        = 65535;
constexpr uint8_t  EQUIPPED          = 1;
constexpr int32_t  HELD_FLAG_WINGS   = 2;   // undoes the hand prop of flag 29
constexpr int32_t  HELD_FLAG_PROP    = 29;  // 16569 and 16570 in the hand-prop slot
constexpr int32_t  HAND_PROP_A       = 16569;
constexpr int32_t  HAND_PROP_B       = 16570;
// The show's picture, over the badges' row.
constexpr DevRect PACK_LABEL_RECT{-24, -96, 24, -48};

struct HeldCodes {
    int32_t first, last;
    int32_t flag;  // 1..29
};

// Which held-item flag a worn code sets; a code sets its one flag only.
constexpr HeldCodes HELD_FLAG_CODES[] = {
    {8448, 8448, 1},      {8449, 8449, 1},      {8483, 8483, 1},    {8484, 8484, 1},
    {15100, 15100, 1},    {15120, 15120, 1},    {15451, 15451, 1},  {15452, 15452, 1},
    {17285, 17288, 1},    {17365, 17365, 1},    {17368, 17374, 1},  {20003, 20003, 1},
    {21023, 21023, 1},    {21024, 21024, 1},    {21091, 21091, 1},  {21092, 21092, 1},
    {21723, 21723, 1},    {21724, 21724, 1},    {21729, 21729, 1},  {21730, 21730, 1},
    {22444, 22444, 1},    {22445, 22445, 1},    {22906, 22906, 1},  {22907, 22907, 1},
    {23087, 23087, 1},    {23088, 23088, 1},    {23099, 23099, 1},  {23100, 23100, 1},
    {23211, 23214, 1},    {23316, 23316, 1},    {23317, 23317, 1},  {23691, 23691, 1},
    {23692, 23692, 1},    {23834, 23837, 1},    {23849, 23849, 1},  {23850, 23850, 1},
    {23920, 23920, 1},    {23921, 23921, 1},    {23978, 23978, 1},  {23979, 23979, 1},
    {24028, 24028, 1},    {24029, 24029, 1},    {24137, 24137, 1},  {24138, 24138, 1},
    {24222, 24222, 1},    {24224, 24224, 1},    {24422, 24422, 1},  {24423, 24423, 1},
    {24610, 24610, 1},    {24611, 24611, 1},    {24738, 24738, 1},  {24739, 24739, 1},
    {24747, 24747, 1},    {24748, 24748, 1},    {24913, 24918, 1},  {25079, 25082, 1},
    {25241, 25241, 1},    {25242, 25242, 1},    {25345, 25345, 1},  {25346, 25346, 1},
    {25351, 25351, 1},    {25352, 25352, 1},    {25372, 25372, 1},  {25373, 25373, 1},
    {25534, 25534, 1},    {25535, 25535, 1},    {25570, 25570, 1},  {25571, 25571, 1},
    {25904, 25904, 1},    {25905, 25905, 1},    {25922, 25925, 1},  {26181, 26196, 1},
    {26387, 26392, 1},    {26654, 26657, 1},    {26839, 26839, 1},  {26840, 26840, 1},
    {26845, 26847, 1},    {26849, 26851, 1},    {27022, 27029, 1},  {27195, 27195, 1},
    {27196, 27196, 1},    {27228, 27228, 1},    {27229, 27229, 1},  {27378, 27385, 1},
    {27475, 27475, 1},    {27476, 27476, 1},    {27621, 27624, 1},  {27685, 27692, 1},
    {27904, 27909, 1},    {28194, 28194, 1},    {28195, 28195, 1},  {28200, 28200, 1},
    {28201, 28201, 1},    {28319, 28321, 1},    {28324, 28326, 1},  {28329, 28331, 1},
    {28334, 28344, 1},    {28347, 28347, 1},    {28348, 28348, 1},  {28467, 28472, 1},
    {28924, 28931, 1},    {29152, 29155, 1},    {29624, 29629, 1},  {29957, 29964, 1},
    {17379, 17381, 2},    {17537, 17539, 2},    {21743, 21743, 2},  {21744, 21744, 2},
    {17697, 17697, 3},    {17698, 17698, 3},    {21141, 21141, 3},  {21142, 21142, 3},
    {27683, 27683, 3},    {27684, 27684, 3},    {17592, 17592, 4},  {17594, 17594, 4},
    {22434, 22434, 5},    {22435, 22435, 5},    {22964, 22964, 5},  {22965, 22965, 5},
    {23877, 23877, 6},    {23878, 23878, 6},    {25348, 25348, 6},  {26394, 26394, 6},
    {26844, 26844, 6},    {27031, 27031, 6},    {27910, 27910, 6},  {27911, 27911, 6},
    {28198, 28198, 6},    {28199, 28199, 6},    {28349, 28354, 6},  {28463, 28466, 6},
    {28479, 28479, 6},    {28480, 28480, 6},    {28932, 28945, 6},  {29630, 29633, 6},
    {28355, 28358, 7},    {28473, 28473, 7},    {28474, 28474, 7},  {28948, 28948, 7},
    {28949, 28949, 7},    {28196, 28196, 8},    {28197, 28197, 8},  {28946, 28946, 8},
    {28947, 28947, 8},    {29156, 29156, 9},    {29157, 29157, 9},  {29973, 29973, 10},
    {29974, 29974, 10},   {28345, 28345, 11},   {28346, 28346, 11}, {28475, 28475, 12},
    {28476, 28476, 12},   {28477, 28477, 13},   {28478, 28478, 13}, {27737, 27737, 14},
    {27738, 27738, 14},   {23982, 23982, 15},   {23983, 23983, 15}, {26393, 26393, 16},
    {25247, 25247, 17},   {25248, 25248, 17},   {25249, 25249, 18}, {25250, 25250, 18},
    {25347, 25347, 19},   {26843, 26843, 19},   {27030, 27030, 19}, {27693, 27693, 19},
    {910100, 910100, 20}, {910101, 910101, 20}, {26207, 26207, 21}, {26208, 26208, 21},
    {23268, 23268, 22},   {23269, 23269, 22},   {23314, 23314, 23}, {23315, 23315, 23},
    {20752, 20752, 24},   {20754, 20754, 24},   {21274, 21277, 25}, {11106, 11106, 26},
    {11107, 11107, 26},   {26841, 26841, 26},   {26842, 26842, 26}, {18058, 18058, 27},
    {18062, 18062, 27},   {11114, 11114, 28},   {11115, 11115, 28}, {16569, 16569, 29},
    {16570, 16570, 29},
};

int32_t HeldFlagOfCode(int32_t code) {
    for (const HeldCodes& row : HELD_FLAG_CODES) {
        if (code >= row.first && code <= row.last) {
            return row.flag;
        }
    }
    return 0;
}

size_t HeldFlagIndex(int32_t flag) {
    return static_cast<size_t>(HELD_FLAG_INDEX[flag]);
}

// A worn code into the record: its held-item flag, then its slot. A code without a dress entry
// or with a slot past the named ones is dropped whole.
void WearHouseItem(CPlayerInfo& r, int32_t code) {
    const int32_t kind = FindDressInfo(code).partKind;
    const int     slot = kind < 0 ? -1 : WornSlotOfKind(kind);
    if (slot < 0 || static_cast<size_t>(slot) >= PLAYER_NAMED_SLOTS) {
        MRV_LOG_WARNING("the shared house's worn item %d (part kind %d) has no slot; dropped", code,
                        kind);
        return;
    }
    const int32_t flag = HeldFlagOfCode(code);
    if (flag != 0) {
        r.specialFlags[HeldFlagIndex(flag)] = 1;
    }
    if (flag == HELD_FLAG_WINGS &&
        (r.worn[WORN_HAND_PROP] == HAND_PROP_A || r.worn[WORN_HAND_PROP] == HAND_PROP_B)) {
        r.worn[WORN_HAND_PROP]                        = r.baseParts[WORN_HAND_PROP];
        r.specialFlags[HeldFlagIndex(HELD_FLAG_PROP)] = 0;
    }
    r.worn[slot] = code;
}

}  // namespace

bool CStateMyCohabitHouse::IsPackShown(int32_t resident) const {
    return resident >= 0 && resident < RESIDENTS && m_packShown[static_cast<size_t>(resident)] != 0;
}

int32_t CStateMyCohabitHouse::GetPackPhase(int32_t resident) const {
    return resident >= 0 && resident < RESIDENTS ? m_packPhase[static_cast<size_t>(resident)] : 0;
}

// The item show's label sits over the head with the resident's other labels.
Ctl2D::CCtlLabel* CStateMyCohabitHouse::PackLabel(int32_t resident) {
    const size_t i = static_cast<size_t>(resident);
    if (m_packAnimLabels[i] == nullptr && m_overlayRoots[i] != nullptr) {
        auto* const label = new Ctl2D::CCtlLabel();  // the root's tree owns it
        if (label->Create("empty.an", &PACK_LABEL_RECT, m_overlayRoots[i].get())) {
            label->Show(false);
            m_packAnimLabels[i] = label;
        } else {
            delete label;
        }
    }
    return m_packAnimLabels[i];
}

// The head's marks an item show hides and shows again; the badges stay as they are. The figures
// come back only with what they show, and the arrow only over the own figure.
void CStateMyCohabitHouse::ShowPackOverlays(int32_t resident, bool shown) {
    const size_t       i = static_cast<size_t>(resident);
    const HeadOverlay& o = m_heads[i];
    for (Ctl2D::CCtlStatic* const mark :
         {static_cast<Ctl2D::CCtlStatic*>(o.levelPic), static_cast<Ctl2D::CCtlStatic*>(o.emblem),
          static_cast<Ctl2D::CCtlStatic*>(m_nameLabels[i]),
          static_cast<Ctl2D::CCtlStatic*>(o.level)}) {
        if (mark != nullptr) {
            mark->Show(shown);
        }
    }
    for (Ctl2D::CCtlLabel* const label : {o.title, o.family}) {
        if (label != nullptr) {
            label->Show(shown && !label->GetText().empty());
        }
    }
    if (o.arrow != nullptr) {
        o.arrow->Show(shown && resident == OwnSeat() && GetResident(resident) != nullptr);
    }
    if (!shown) {
        if (o.figure != nullptr) {
            o.figure->Show(false);
        }
        for (Ctl2D::CCtlAvtShow* const figure : m_companionShows[i]) {
            if (figure != nullptr) {
                figure->Show(false);
            }
        }
    } else {
        ShowCompanionFigures(resident);
    }
}

void CStateMyCohabitHouse::OnItemPackAck(CMsg& msg) {
    ++m_packReplyCount;
    m_packRequestPending = 0;
    m_packAnimFrames.clear();
    uint8_t resident = 0, show = 0;
    int32_t code = 0;
    MsgReadByte(msg, resident);
    MsgReadByte(msg, show);
    msg.ReadData(&code, sizeof code);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the shared house's item show (14006) came short; ignored");
        return;
    }
    if (resident >= RESIDENTS) {
        MRV_LOG_WARNING("the shared house's item show names resident %u; ignored",
                        static_cast<unsigned>(resident));
        return;
    }
    m_packResident             = resident;
    const size_t       r       = resident;
    int32_t            frameMs = 0;
    const int32_t      frames  = SetItemUseAnim(code, frameMs);
    CPlayerInfo* const me      = LocalPlayerRecord();
    if (me != nullptr) {
        me->itemShowFlag = show;
    }
    Ctl2D::CCtlLabel* const label = PackLabel(resident);
    if (show == 0) {
        m_packShown[r] = 0;
        if (label != nullptr) {
            label->Show(false);
        }
        ShowPackOverlays(resident, true);
        return;
    }
    m_packShown[r] = 1;
    if (me != nullptr) {
        me->itemShowCode = code;
    }
    // Item codes only name pictures of the item-show folder, in decimal.
    const std::string stem = "Item2D_Pack\\" + std::to_string(code) + "_";
    const CScopedPack pack("Datas\\UI.bin");
    for (int32_t c = 0; c < frames; ++c) {
        m_packAnimFrames.push_back(g_pUIPicMgr != nullptr
                                       ? g_pUIPicMgr->GetAnim(stem + std::to_string(c) + ".an")
                                       : TexFrame{});
    }
    if (label != nullptr && frames > 0) {
        const CPicFolderScope folder("Item2D_Pack\\");
        if (!label->SetBackground((std::to_string(code) + "_0.an").c_str(), nullptr)) {
            MRV_LOG_WARNING("item %d's show has no picture", code);
        }
        label->SetAnimFrameTime(static_cast<uint32_t>(frameMs));
    }
    // The cycle counts from now; a tick left from an earlier show would end phase 1 at once.
    m_packPhaseStart[r] = Now();
    m_packLastTick[r]   = m_packPhaseStart[r];
    m_packPhase[r]      = 1;
}

// Each frame: the item show for ten seconds, then the head labels for forty, and again.
void CStateMyCohabitHouse::UpdatePackPhases() {
    const uint32_t now = Now();
    for (int32_t i = 0; i < RESIDENTS; ++i) {
        const size_t r = static_cast<size_t>(i);
        if (m_packShown[r] == 0) {
            continue;
        }
        Ctl2D::CCtlLabel* const label   = m_packAnimLabels[r];
        const uint32_t          elapsed = m_packLastTick[r] - m_packPhaseStart[r];
        if (m_packPhase[r] == 1) {
            if (label != nullptr) {
                label->Show(true);
            }
            ShowPackOverlays(i, false);
            if (elapsed > PACK_ANIMATION_MS) {
                m_packPhase[r]      = 2;
                m_packPhaseStart[r] = now;
                // Once, as the figures' items are put on again.
                ShowPackOverlays(i, true);
            }
        } else if (m_packPhase[r] == 2) {
            if (label != nullptr) {
                label->Show(false);
            }
            if (elapsed > PACK_LABELS_MS) {
                m_packPhase[r]      = 1;
                m_packPhaseStart[r] = now;
            }
        }
        m_packLastTick[r] = now;
    }
}

void CStateMyCohabitHouse::OnTaskListChanged(CMsg& /*msg*/) {
    PickTaskState();
}

// One page of the owned items: the worn ones dress the local player. The item list asks for the
// next page; the house asks for none.
void CStateMyCohabitHouse::OnWornItemList(CMsg& msg) {
    int32_t count = 0;
    uint8_t reset = 0, more = 0;
    msg.ReadData(&count, sizeof count);
    MsgReadByte(msg, reset);
    std::vector<CMyItem> page;
    if (msg.IsBad() || count < 0 || !ReadOwnedItems(msg, count, page)) {
        MRV_LOG_WARNING("the shared house's item page (7001) does not hold its %d items", count);
        return;
    }
    MsgReadByte(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the shared house's item page (7001) came short; ignored");
        return;
    }
    CPlayerInfo* const me = LocalPlayerRecord();
    if (me == nullptr) {
        return;
    }
    if (reset == 1) {
        me->ClearWorn();  // flag 6 is none of the house's 29
    }
    for (const CMyItem& item : page) {
        if (item.slotNo == PLACE_WORN && item.markB == EQUIPPED) {
            WearHouseItem(*me, item.code);
        }
    }
    me->FillDefaultParts();
    const int32_t own = LocalResident();
    if (own >= 0 && m_avatars[static_cast<size_t>(own)] != nullptr) {
        CAvatarModel* const model = m_avatars[static_cast<size_t>(own)]->GetModel();
        if (model != nullptr) {
            // The old outfit's wings, tail or arm piece go with its parts.
            model->RemoveAttachedModels();
            model->RemoveAllParts();
            const CScopedPack pack("Datas\\Avatar.bin");
            DressAvatarModel(*me, model, true, true, false);
        }
    }
}

// A resident's new outfit: looks, base parts and worn codes, read whole first.
void CStateMyCohabitHouse::OnResidentDressChanged(CMsg& msg) {
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the shared house's outfit (13057) came short; ignored");
        return;
    }
    if (seat >= RESIDENTS) {
        MRV_LOG_WARNING("the shared house's outfit names seat %u; ignored",
                        static_cast<unsigned>(seat));
        return;
    }
    CPlayerInfo* const r =
        g_pHouseRoomData != nullptr ? g_pHouseRoomData->GetResident(seat) : nullptr;
    if (r == nullptr) {
        return;
    }
    uint8_t skin = 0, body = 0;
    int32_t parts[4] = {};
    int32_t count    = 0;
    MsgReadByte(msg, skin);
    MsgReadByte(msg, body);
    for (int32_t& part : parts) {
        msg.ReadData(&part, sizeof part);
    }
    msg.ReadData(&count, sizeof count);
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * sizeof(int32_t) > msg.GetRemaining()) {
        MRV_LOG_WARNING("the shared house's outfit does not hold its %d items; ignored", count);
        return;
    }
    std::vector<int32_t> codes(static_cast<size_t>(count));
    for (int32_t& code : codes) {
        msg.ReadData(&code, sizeof code);
    }
    r->skinTone  = skin;
    r->bodyClass = body;
    size_t next  = 0;
    for (const size_t slot :
         {size_t{WORN_HAIR}, size_t{WORN_COAT}, size_t{WORN_PANTS}, size_t{WORN_SHOES}}) {
        r->baseParts[slot] = parts[next++];
    }
    r->ClearWorn();
    for (const int32_t code : codes) {
        WearHouseItem(*r, code);
    }
    r->FillDefaultParts();
    CRoomAvatar* const figure = m_avatars[seat].get();
    if (figure == nullptr) {
        return;
    }
    m_savedHeldFlags[seat][1] = figure->modeFlags[1];
    if ((r->furnitureSeat == 255 || r->furnitureSeat == 254) && figure->GetModel() != nullptr) {
        figure->GetModel()->RemoveAttachedModels();
        figure->GetModel()->RemoveAllParts();
        const CScopedPack pack("Datas\\Avatar.bin");
        DressAvatarModel(*r, figure->GetModel(), true, true, false);
    }
}

// The item counters and special-item slots of the local player, from the list the item list
// has read; then the local resident's companions and level.
void CStateMyCohabitHouse::OnItemCountList(CMsg& /*msg*/) {
    if (g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        MRV_LOG_WARNING("the shared house has no whole item count list (7018); nothing changes");
        return;
    }
    CPlayerInfo* const me = LocalPlayerRecord();
    if (me == nullptr) {
        return;
    }
    ApplyHouseCounters(*me, g_pMyItemList->GetLastAppended());
    const int32_t own = LocalResident();
    if (own < 0) {
        MRV_LOG_INFO("the shared house has no local resident for the item counts");
        return;
    }
    ShowCompanionFigures(std::string(TextOf(me->nickname)), own);
    ShowLevelOfResident(own);
}

// 0 when the host's figure carries the local name, else 1; without a host figure the house
// data's own seat decides, and -1 when that is none of the two.
int32_t CStateMyCohabitHouse::LocalResident() const {
    const CPlayerInfo* const me = LocalPlayerRecord();
    if (m_avatars[0] != nullptr && m_avatars[0]->GetPlayer() != nullptr && me != nullptr) {
        return TextOf(m_avatars[0]->GetPlayer()->nickname) == TextOf(me->nickname) ? 0 : 1;
    }
    const uint8_t own = g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_ownIndex : 255;
    return own < RESIDENTS ? own : -1;
}

// The counters can change what the level label shows (the held items' level pictures).
void CStateMyCohabitHouse::ShowLevelOfResident(int32_t resident) {
    if (const CPlayerInfo* const record = HouseResidentRecord(resident)) {
        ShowLevel(*record, resident);
    }
}
