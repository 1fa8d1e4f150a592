// The player messages: the local player's profile (2001), the channel users, friends and
// blacklist, missions, house tasks and the constellation mark. Every reader takes the whole
// message into scratch records first and changes the model only when the message was whole: a
// short message changes nothing and the log says so.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "PlayerInfoMgr.h"
#include "PlayerInfoMgr_PetFields.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseTaskTable.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/pet/PartnerMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

template <class T>
void Read(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

template <class T>
T ReadAs(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// False (logged) when `count` entries of at least `minBytes` each cannot fit in what is left.
bool CountFits(const CMsg& msg, int64_t count, size_t minBytes, const char* what) {
    if (count < 0 || static_cast<uint64_t>(count) * minBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %lld %s cannot fit in the %zu bytes left; ignored",
                        msg.GetID(), static_cast<long long>(count), what, msg.GetRemaining());
        return false;
    }
    return true;
}

bool Whole(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("message %u is short; ignored", msg.GetID());
        return false;
    }
    return true;
}

// Wire order of a pet's worn items.
constexpr size_t kPetItemOrder[PET_ITEM_SLOTS] = {0, 1, 9, 2, 4, 5, 8, 11, 3, 10, 7, 6, 12};

struct TeamBlock {
    bool    present  = false;
    int32_t teamId   = 0;
    char    name[18] = {};
    int16_t valueA   = 0;
    uint8_t order    = 0;
    int16_t valueB   = 0;
    int16_t valueC   = 0;
    char    mate[17] = {};
};

}  // namespace

void CPlayerInfoMgr::OnMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_PLAYER_INFO:
            OnPlayerInfo(msg);
            break;
        case MSG_CHANNEL_USERS:
            OnChannelUsers(msg);
            break;
        case MSG_FRIEND_LIST:
            OnFriendList(msg);
            break;
        case MSG_FRIEND_ADDED:
            OnFriendAdded(msg);
            break;
        case MSG_FRIEND_REMOVED:
            OnFriendRemoved(msg);
            break;
        case MSG_BLACKLIST:
            OnBlacklist(msg);
            break;
        case MSG_BLACKLIST_ADDED:
            OnBlacklistAdded(msg);
            break;
        case MSG_BLACKLIST_REMOVED:
            OnBlacklistRemoved(msg);
            break;
        case MSG_MISSION_STATES:
            OnMissionStates(msg);
            break;
        case MSG_MISSION_DONE:
            OnMissionDone(msg);
            break;
        case MSG_HOUSE_TASKS:
            OnHouseTasks(msg);
            break;
        case MSG_HOUSE_TASK_STATES:
            OnHouseTaskStates(msg);
            break;
        case MSG_HOUSE_TASK_DONE:
        case MSG_HOUSE_TASK_DONE_B:
            OnHouseTaskDone(msg);
            break;
        case MSG_CONSTELLATION_MARK:
            OnConstellationMark(msg);
            break;
        case MSG_STAR_LIST:
            // Only a list that came with the profile asks for the stars' dress.
            if (m_localPlayer != nullptr && g_pVevivStarData != nullptr &&
                g_pVevivStarData->OnStarListAck(msg, m_localPlayer->nickname)) {
                g_pVevivStarData->RequestStarDress();
            }
            break;
        case MSG_STAR_DRESS:
            if (g_pVevivStarData != nullptr) {
                g_pVevivStarData->OnStarDressAck(msg);
            }
            break;
        default:
            break;
    }
}

// --- 2001 --------------------------------------------------------------------------------------

void CPlayerInfoMgr::OnPlayerInfo(CMsg& msg) {
    if (ReadAs<int32_t>(msg) != 0) {
        return;
    }
    const int32_t playerId = ReadAs<int32_t>(msg);
    char          nickname[PLAYER_NICKNAME_BYTES];
    msg >> nickname;

    CPlayerInfo* const known = FindPlayer(TextOf(nickname));
    CPlayerInfo        work;
    if (known != nullptr) {
        work = *known;
    } else {
        SetText(work.nickname, TextOf(nickname));
        work.isRemote = 0;
    }
    TeamBlock team;
    if (!ReadPlayerProfile(msg, work)) {
        return;
    }
    {
        // The team block sits in the middle of the profile; ReadPlayerProfile stops before it.
        team.teamId  = ReadAs<int32_t>(msg);
        team.present = true;
        if (team.teamId != 0) {
            msg >> team.name;
            Read(msg, team.valueA);
            Read(msg, team.order);
            Read(msg, team.valueB);
            Read(msg, team.valueC);
            if (ReadAs<int32_t>(msg) != -1) {
                msg >> team.mate;
            }
        }
        Read(msg, work.state2);
        Read(msg, work.state1);
        Read(msg, work.state3);
        Read(msg, work.state4);
        Read(msg, work.state5);
        Read(msg, work.info31);
        Read(msg, work.info32);
        work.FillDefaultParts();
        Read(msg, work.info33);
        const int32_t extras = ReadAs<int32_t>(msg);
        if (!CountFits(msg, extras, 5, "extra values")) {
            return;
        }
        work.hasExtraValues = extras != 0 ? 1 : work.hasExtraValues;
        for (int32_t i = 0; i < extras; ++i) {
            const int32_t value = ReadAs<int32_t>(msg);
            const uint8_t kind  = ReadAs<uint8_t>(msg);
            if (kind >= 1 && kind <= PLAYER_EXTRA_VALUES) {
                work.extraValues[kind - 1] = value;
            }
        }
        Read(msg, work.info22);
        Read(msg, work.puzzleCount);
    }
    if (!Whole(msg)) {
        return;
    }

    m_playerId          = playerId;
    CPlayerInfo* record = known;
    if (record == nullptr || record != m_localPlayer) {
        if (record == nullptr) {
            CPlayerInfo fresh;
            SetText(fresh.nickname, TextOf(nickname));
            fresh.isRemote = 0;
            AddPlayer(fresh, true, true);
            record = FindPlayer(TextOf(nickname));
        } else {
            // A channel list read after a clear and before this profile holds the player as
            // one of the others. The profile is the player's own: left so, the client has no
            // player of its own, and a room it creates next has nobody on the player's seat.
            m_knownPlayers.splice(m_knownPlayers.begin(), m_knownPlayers,
                                  FindNode(TextOf(nickname)));
            m_localPlayer = record;
        }
        RequestPlayerInfo(TextOf(nickname));
        if (g_pVevivStarData != nullptr) {
            g_pVevivStarData->RequestStarList();
        }
    }
    work.isRemote = 0;
    *record       = std::move(work);

    const GameLinks& links = GetGameLinks();
    if (!links.recommendLoggedIn || !links.recommendLoggedIn()) {
        std::snprintf(record->idText, sizeof record->idText, "%d", m_playerId);
        if (links.startRecommendLogin) {
            links.startRecommendLogin(*record);
        }
    }

    if (g_pPartnerMgr != nullptr && team.present) {
        g_pPartnerMgr->ClearTeam();
        CPartnerTeamInfo& mine = *g_pPartnerMgr->GetMyTeam();
        mine.teamId            = static_cast<uint32_t>(team.teamId);
        if (team.teamId != 0) {
            SetText(mine.teamName, TextOf(team.name));
            mine.points  = static_cast<uint16_t>(team.valueA);
            mine.tokensA = static_cast<uint16_t>(team.valueB);
            mine.tokensB = static_cast<uint16_t>(team.valueC);
            if (team.order != 0) {
                SetText(mine.captain, TextOf(record->nickname));
                if (team.mate[0] != '\0') {
                    SetText(mine.member, TextOf(team.mate));
                }
            } else {
                SetText(mine.member, TextOf(record->nickname));
                SetText(mine.captain, TextOf(team.mate));
            }
        }
    }

    if (record->familyName[0] != '\0') {
        CMsg byName(MSG_FAMILY_BY_NAME);
        byName << std::string(TextOf(record->familyName));
        GameSend(byName, 1);
        if (g_pFamilyMgr != nullptr) {
            g_pFamilyMgr->Ask(FamilyList::Members);
        }
        CMsg members(MSG_FAMILY_MEMBERS);
        members.WriteData(&record->familyId, sizeof record->familyId);
        GameSend(members, 1);
    }
}

bool CPlayerInfoMgr::ReadPlayerProfile(CMsg& msg, CPlayerInfo& r) {
    Read(msg, r.gender);
    Read(msg, r.ringKind);
    msg >> r.loverName;
    Read(msg, r.bangleKind);
    msg >> r.partnerName;
    Read(msg, r.info1);
    Read(msg, r.inputDevice);
    r.inputDevice = InputDeviceFromWire(r.inputDevice);
    Read(msg, r.experience);
    Read(msg, r.info3);
    Read(msg, r.info4);
    Read(msg, r.info5);
    Read(msg, r.info6);
    Read(msg, r.info7);
    Read(msg, r.info15);
    Read(msg, r.info8);
    Read(msg, r.info9);
    Read(msg, r.info10);
    Read(msg, r.info11);
    Read(msg, r.gMoney);
    Read(msg, r.mMoney);
    Read(msg, r.info19);
    Read(msg, r.info20);
    Read(msg, r.info23);
    Read(msg, r.bodyClass);
    Read(msg, r.skinTone);
    Read(msg, r.info21);
    r.UpdateLevel();
    r.ringKindCopy = r.ringKind;
    Read(msg, r.info2);
    Read(msg, r.baseParts[WORN_HAIR]);
    Read(msg, r.baseParts[WORN_COAT]);
    Read(msg, r.baseParts[WORN_PANTS]);
    Read(msg, r.baseParts[WORN_SHOES]);

    r.ClearWorn();
    const int32_t wornCount = ReadAs<int32_t>(msg);
    if (!CountFits(msg, wornCount, 4, "worn items")) {
        return false;
    }
    for (int32_t i = 0; i < wornCount; ++i) {
        const int32_t code = ReadAs<int32_t>(msg);
        r.WearItem(code, FindDressInfo(code).partKind);
    }

    msg >> r.familyName;
    if (r.familyName[0] != '\0') {
        Read(msg, r.familyId);
        Read(msg, r.familyRole);
        Read(msg, r.familyMark);
        Read(msg, r.familyValue);
        Read(msg, r.hasFamily);
        msg >> r.familyText;
        Read(msg, r.familyByte);
    }
    Read(msg, r.level100Points);
    r.UpdateLevel100();
    Read(msg, r.info25);
    Read(msg, r.info26);
    Read(msg, r.info12);
    Read(msg, r.info13);
    for (int16_t& value : r.info14) {
        Read(msg, value);
    }
    Read(msg, r.info27);
    Read(msg, r.info28);
    Read(msg, r.petCount);
    if (!ReadPets(msg, r)) {
        return false;
    }
    ReadBaby(msg, r);
    Read(msg, r.constellationMark);
    Read(msg, r.info29);
    Read(msg, r.info30);
    Read(msg, r.titleByte);
    Read(msg, r.level80Points);
    Read(msg, r.info18);
    Read(msg, r.info16);
    Read(msg, r.info17);
    return true;
}

void ReadPetWornItems(CMsg& msg, CAvatarInfo& pet) {
    for (const size_t slot : kPetItemOrder) {
        Read(msg, pet.items[slot]);
    }
}

void ReadPetFields(CMsg& msg, CAvatarInfo& pet) {
    Read(msg, pet.petId);
    msg >> pet.name;
    Read(msg, pet.kind);
    msg >> pet.expiryText;
    Read(msg, pet.state);
    Read(msg, pet.level);
    Read(msg, pet.experience);
    Read(msg, pet.hunger);
    Read(msg, pet.mood);
    Read(msg, pet.vigour);
    Read(msg, pet.stage);
    ReadPetWornItems(msg, pet);
    Read(msg, pet.expiredFlag);
    Read(msg, pet.learnedMotions);
    Read(msg, pet.extraValue);
    pet.isMonster = IsMonsterPetKind(pet.kind) ? 1 : 0;
}

bool CPlayerInfoMgr::ReadPets(CMsg& msg, CPlayerInfo& r) {
    if (!CountFits(msg, r.petCount, PET_RECORD_MIN_BYTES, "pets")) {
        return false;
    }
    if (r.petCount > PLAYER_MAX_PETS) {
        MRV_LOG_WARNING("the profile lists %u pets; the first %zu are kept", r.petCount,
                        PLAYER_MAX_PETS);
    }
    r.ClearCarriedPet();
    int current = -1;
    for (size_t k = 0; k < r.petCount; ++k) {
        auto pet = std::make_unique<CAvatarInfo>();
        ReadPetFields(msg, *pet);
        if (k >= PLAYER_MAX_PETS) {
            continue;  // read to stay in step
        }
        if (pet->state == 1) {
            current = static_cast<int>(k);
        }
        if (pet->level > r.maxPetLevel) {
            r.maxPetLevel = pet->level;
        }
        r.SetPet(k, std::move(pet));
    }
    // Pets a former profile listed past this one's count are gone.
    r.ReleasePetsFrom(std::min<size_t>(r.petCount, PLAYER_MAX_PETS));
    if (current >= 0) {
        r.SetCarriedPet(static_cast<size_t>(current));
    }
    return true;
}

void CPlayerInfoMgr::ReadBaby(CMsg& msg, CPlayerInfo& r) {
    Read(msg, r.babyId);
    if (r.babyId == -1) {
        r.SetBaby(nullptr);  // no baby without an id
        return;
    }
    auto baby    = std::make_unique<CAvatarLook>();
    baby->babyId = r.babyId;
    msg >> baby->name;
    Read(msg, baby->kind);
    Read(msg, baby->value2);
    Read(msg, baby->value3);
    Read(msg, baby->value4);
    Read(msg, baby->value5);
    r.SetBaby(std::move(baby));
}

// --- channel users, friends and blacklist ------------------------------------------------------

void CPlayerInfoMgr::OnChannelUsers(CMsg& msg) {
    const int32_t count = ReadAs<int32_t>(msg);
    ReadAs<uint8_t>(msg);
    constexpr size_t kEntryMinBytes = 1 + 2 + 1 + 1 + 1 + 4 + 1 + 1 + 4 + 4;
    if (!CountFits(msg, count, kEntryMinBytes, "channel users")) {
        return;
    }
    // The entries are read into their own small records first: a whole player record is some
    // 5 KB, and a list of thousands of them would be megabytes of fresh memory every list.
    struct ChannelUser {
        char    nickname[PLAYER_NICKNAME_BYTES];
        int16_t level;
        uint8_t gender, inputDevice, channelMark;
        int32_t badge;
        uint8_t state3, state1;
        int32_t channelValue, sortKey;
    };
    std::vector<ChannelUser> users(static_cast<size_t>(count));
    for (ChannelUser& user : users) {
        msg >> user.nickname;
        Read(msg, user.level);
        Read(msg, user.gender);
        Read(msg, user.inputDevice);
        user.inputDevice = InputDeviceFromWire(user.inputDevice);
        Read(msg, user.channelMark);
        Read(msg, user.badge);
        Read(msg, user.state3);
        Read(msg, user.state1);
        Read(msg, user.channelValue);
        Read(msg, user.sortKey);
    }
    if (!Whole(msg)) {
        return;
    }
    for (const ChannelUser& user : users) {
        CPlayerInfo* const known = FindPlayer(TextOf(user.nickname));
        if (known == nullptr) {
            CPlayerInfo record;
            SetText(record.nickname, TextOf(user.nickname));
            record.level            = user.level;
            record.gender           = user.gender;
            record.inputDevice      = user.inputDevice;
            record.channelMark      = user.channelMark;
            record.useSlots[1].code = user.badge;
            record.state3           = user.state3;
            record.state1           = user.state1;
            record.channelValue     = user.channelValue;
            record.sortKey          = user.sortKey;
            record.inChannel        = 1;
            AddPlayer(record, false, false);
            RequestPlayerInfo(TextOf(user.nickname));
            continue;
        }
        known->level            = user.level;
        known->gender           = user.gender;
        known->channelMark      = user.channelMark;
        known->useSlots[1].code = user.badge;
        known->state3           = user.state3;
        known->state1           = user.state1;
        known->sortKey          = user.sortKey;
        known->inChannel        = 1;
    }
}

void CPlayerInfoMgr::MarkFriend(const char* nickname, uint8_t state3, uint8_t state1,
                                int32_t sortKey, bool withValues) {
    if (!ListFriend(nickname)) {
        return;
    }
    CPlayerInfo* const known = FindPlayer(nickname);
    if (known != nullptr) {
        known->isFriend      = 1;
        known->isBlacklisted = 0;
        return;
    }
    CPlayerInfo record;
    SetText(record.nickname, nickname);
    record.isFriend      = 1;
    record.isBlacklisted = 0;
    record.inChannel     = 0;
    if (withValues) {
        record.state3  = state3;
        record.state1  = state1;
        record.sortKey = sortKey;
    }
    AddPlayer(record, false, false);
}

void CPlayerInfoMgr::MarkBlacklisted(const char* nickname) {
    if (!ListBlacklisted(nickname)) {
        return;
    }
    CPlayerInfo* const known = FindPlayer(nickname);
    if (known != nullptr) {
        known->isFriend      = 0;
        known->isBlacklisted = 1;
        return;
    }
    CPlayerInfo record;
    SetText(record.nickname, nickname);
    record.isBlacklisted = 1;
    AddPlayer(record, false, false);
}

void CPlayerInfoMgr::OnFriendList(CMsg& msg) {
    if (ReadAs<int32_t>(msg) != 0) {
        return;
    }
    const int32_t count = ReadAs<int32_t>(msg);
    if (!CountFits(msg, count, 1 + 1 + 1 + 4, "friends")) {
        return;
    }
    struct Friend {
        char    nickname[PLAYER_NICKNAME_BYTES];
        uint8_t state3, state1;
        int32_t sortKey;
    };
    std::vector<Friend> friends(static_cast<size_t>(count));
    for (Friend& f : friends) {
        msg >> f.nickname;
        Read(msg, f.state3);
        Read(msg, f.state1);
        Read(msg, f.sortKey);
    }
    if (!Whole(msg)) {
        return;
    }
    // The list is the server's whole list: it replaces the one before.
    std::vector<std::string_view> names;
    names.reserve(friends.size());
    for (const Friend& f : friends) {
        names.emplace_back(f.nickname);
    }
    const size_t taken = ReplaceListed(m_friendKeys, names, FRIEND_LIMIT, &CPlayerInfo::isFriend,
                                       m_friendLimitLogged, "friends");
    for (size_t i = 0; i < taken; ++i) {
        const Friend& f = friends[i];
        MarkFriend(f.nickname, f.state3, f.state1, f.sortKey, true);
    }
}

void CPlayerInfoMgr::OnFriendAdded(CMsg& msg) {
    char nickname[PLAYER_NICKNAME_BYTES];
    msg >> nickname;
    if (ReadAs<int32_t>(msg) != 0 || !Whole(msg)) {
        return;
    }
    MarkFriend(nickname, 0, 0, 0, false);
    ++m_friendsAdded;
}

void CPlayerInfoMgr::OnFriendRemoved(CMsg& msg) {
    char nickname[PLAYER_NICKNAME_BYTES];
    msg >> nickname;
    if (ReadAs<int32_t>(msg) != 0 || !Whole(msg)) {
        return;
    }
    Unlist(m_friendKeys, nickname);
    if (CPlayerInfo* const known = FindPlayer(nickname)) {
        known->isFriend = 0;
    }
}

void CPlayerInfoMgr::OnBlacklist(CMsg& msg) {
    if (ReadAs<int32_t>(msg) != 0) {
        return;
    }
    const int32_t count = ReadAs<int32_t>(msg);
    if (!CountFits(msg, count, 1, "blacklisted players")) {
        return;
    }
    std::vector<std::array<char, PLAYER_NICKNAME_BYTES>> names(static_cast<size_t>(count));
    for (auto& name : names) {
        msg.ReadString(name.data(), name.size());
    }
    if (!Whole(msg)) {
        return;
    }
    std::vector<std::string_view> listed;
    listed.reserve(names.size());
    for (const auto& name : names) {
        listed.emplace_back(name.data());
    }
    const size_t taken =
        ReplaceListed(m_blacklistKeys, listed, BLACKLIST_LIMIT, &CPlayerInfo::isBlacklisted,
                      m_blacklistLimitLogged, "blacklisted players");
    for (size_t i = 0; i < taken; ++i) {
        MarkBlacklisted(names[i].data());
    }
}

void CPlayerInfoMgr::OnBlacklistAdded(CMsg& msg) {
    const int32_t result = ReadAs<int32_t>(msg);
    if (result == -1) {
        GameMessageBox(1, Gbk("对不起，无法将结婚伴侣加入黑名单！"));
        return;
    }
    if (result != 0) {
        return;
    }
    char nickname[PLAYER_NICKNAME_BYTES];
    msg >> nickname;
    if (Whole(msg)) {
        MarkBlacklisted(nickname);
    }
}

void CPlayerInfoMgr::OnBlacklistRemoved(CMsg& msg) {
    char nickname[PLAYER_NICKNAME_BYTES];
    msg >> nickname;
    if (ReadAs<int32_t>(msg) != 0 || !Whole(msg)) {
        return;
    }
    Unlist(m_blacklistKeys, nickname);
    if (CPlayerInfo* const known = FindPlayer(nickname)) {
        known->isBlacklisted = 0;
    }
}

// --- missions, house tasks, constellation ------------------------------------------------------

void CPlayerInfoMgr::OnMissionStates(CMsg& msg) {
    const uint8_t count = ReadAs<uint8_t>(msg);
    if (!CountFits(msg, count, 5, "mission states")) {
        return;
    }
    std::vector<std::pair<int32_t, uint8_t>> states(count);
    for (auto& [code, progress] : states) {
        Read(msg, code);
        Read(msg, progress);
    }
    if (!Whole(msg)) {
        return;
    }
    for (const auto& [code, progress] : states) {
        if (MissionSlot* const slot = MissionSlotOfCode(code)) {
            slot->done     = 1;
            slot->progress = progress;
        }
    }
}

void CPlayerInfoMgr::OnMissionDone(CMsg& msg) {
    const int32_t code = ReadAs<int32_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    if (MissionSlot* const slot = MissionSlotOfCode(code)) {
        slot->progress = 1;
    }
}

void CPlayerInfoMgr::OnHouseTasks(CMsg& msg) {
    if (m_houseTasksLocked != 0) {
        return;
    }
    int32_t codes[3] = {};
    for (int32_t& code : codes) {
        Read(msg, code);
    }
    if (!Whole(msg)) {
        return;
    }
    m_houseTasks.clear();
    // A guide task among them puts the player into the guide chain at that task; the day's
    // tasks wait until the chain is over.
    for (const int32_t code : codes) {
        if (const HouseTaskRow* const guide = FindGuideHouseTask(code)) {
            m_houseTasks[code] = std::make_unique<CCohabitTaskRecord>(HouseTaskRecordOfRow(*guide));
            m_houseTasksLocked = 1;
            m_houseTasksPending = 0;
            return;
        }
    }
    for (const int32_t code : codes) {
        const HouseTaskRow* const row = FindDailyHouseTask(code);
        if (row == nullptr) {
            MRV_LOG_WARNING("house task %d has no row; skipped", code);
            continue;
        }
        auto task          = std::make_unique<CCohabitTaskRecord>(HouseTaskRecordOfRow(*row));
        task->starKind     = m_houseTaskMark;
        m_houseTasks[code] = std::move(task);
    }
    m_houseTasksPending = 0;
}

void CPlayerInfoMgr::OnHouseTaskStates(CMsg& msg) {
    const uint8_t count = ReadAs<uint8_t>(msg);
    if (!CountFits(msg, count, 5, "house task states")) {
        return;
    }
    std::vector<std::pair<int32_t, uint8_t>> states(count);
    for (auto& [code, state] : states) {
        Read(msg, code);
        Read(msg, state);
    }
    if (!Whole(msg)) {
        return;
    }
    for (const auto& [code, state] : states) {
        const auto at = m_houseTasks.find(code);
        if (at != m_houseTasks.end()) {
            at->second->state = state;
        }
    }
}

void CPlayerInfoMgr::OnHouseTaskDone(CMsg& msg) {
    const int32_t code = ReadAs<int32_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    const auto at = m_houseTasks.find(code);
    if (at != m_houseTasks.end()) {
        at->second->state = 1;
    }
}

void CPlayerInfoMgr::OnConstellationMark(CMsg& msg) {
    if (ReadAs<int32_t>(msg) != 0) {
        return;
    }
    const uint8_t mark = ReadAs<uint8_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    if (m_localPlayer == nullptr) {
        MRV_LOG_INFO("constellation mark before the local player is known; ignored");
        return;
    }
    m_localPlayer->constellationMark = mark;
}
