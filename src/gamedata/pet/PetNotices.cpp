/*
 * Turns four pet messages into plain structs and applies two of them to pet records. Each Read
 * function takes the fields in the order sent and returns nullopt unless NoticeWhole accepts the
 * message, so the other functions work on complete values. An outing goes from ReadPetAdventure to
 * PetAdventureNoticeOf, which picks a sentence, the nothing-found text or an item list.
 * ApplyPetLevel and ApplyPetStatus write into pets held elsewhere, and nothing here keeps state
 * between calls.
 */
#include "PetNotices.h"

#include <algorithm>
#include <iterator>

#include "gamedata/Notices_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

// The position in this array is the event number PetAdventureEventText receives, so the order must
// stay as it is and new sentences go at the end.
constexpr const char* EVENT_TEXTS[] = {
    "您的伙伴终于摆脱了火星人,安全返回! ",
    "您的伙伴与别人打架了，经验值增加 ",
    "您的伙伴在外面结交了新朋友，心情增加了 ",
    "您的伙伴在外遇到了坏人，心情变坏了 ",
    "您的伙伴被火星人抓走了！！回来时容光焕发、酒足饭饱!",
    "您的伙伴被火星人抓走，然后勇敢的挣脱了! ",
    "您的伙伴在网吧玩了会【玛利沃】，心情大好 ",
    "您的伙伴在外打工，经验值增加了",
};

}  // namespace

const char* const PET_NOTHING_FOUND_TEXT = "很遗憾,您的伙伴一无所获,下次努力吧!  ";

std::optional<PetAdventure> ReadPetAdventure(CMsg& msg) {
    PetAdventure adventure;
    adventure.result = NoticeRead<int32_t>(msg);
    // The result is checked before anything more is read: a refused outing ends after this one
    // number, and a zero taken from a short body must not pass for success.
    if (!NoticeWhole(msg, "pet outing")) {
        return std::nullopt;
    }
    if (adventure.result != 0) {
        return adventure;
    }
    adventure.kind = NoticeRead<int32_t>(msg);
    if (adventure.kind == 0) {
        adventure.event = NoticeRead<int32_t>(msg);
    } else if (adventure.kind == 1) {
        adventure.count = NoticeRead<int32_t>(msg);
        // A count that the body cannot hold is caught before resize allocates for it. Three items
        // need 3 * 4 bytes plus 4 for the gold, 16 in all. The 64-bit product keeps a huge count
        // from wrapping to a small size.
        if (!msg.IsBad() && adventure.count > 0 &&
            static_cast<uint64_t>(adventure.count) * 4 + 4 > msg.GetRemaining()) {
            MRV_LOG_WARNING("pet outing %u promises %d items in %zu bytes; ignored", msg.GetID(),
                            adventure.count, msg.GetRemaining());
            return std::nullopt;
        }
        // A negative count gives an empty list but stays in count, and the gold after it is still
        // read.
        adventure.items.resize(adventure.count > 0 ? static_cast<size_t>(adventure.count) : 0);
        for (int32_t& item : adventure.items) {
            item = NoticeRead<int32_t>(msg);
        }
        adventure.gold = NoticeRead<int32_t>(msg);
    }
    if (!NoticeWhole(msg, "pet outing")) {
        return std::nullopt;
    }
    return adventure;
}

// Three items and 150 gold give the three codes, then 1090901 in items[3], and count 4. A negative
// count returns the default result, whose count is -1.
PetAdventureResult MakePetAdventureResult(const PetAdventure& adventure) {
    PetAdventureResult result;
    if (adventure.count < 0) {
        return result;
    }
    // The dialog shows five entries: items past them are not listed.
    const size_t kept = std::min(adventure.items.size(), PetAdventureResult::ENTRIES);
    for (size_t i = 0; i < kept; ++i) {
        result.items[i] = adventure.items[i];
    }
    result.count = static_cast<int32_t>(kept);
    // The bag follows the listed items; an item code 0 from the server is an entry too, so
    // the first empty code is not where the bag goes and the count never passes five.
    if (adventure.gold > 0 && kept < PetAdventureResult::ENTRIES) {
        result.items[kept] = PetMoneyBagCode(adventure.gold);
        ++result.count;
    } else if (adventure.gold > 0) {
        MRV_LOG_INFO("pet outing: five items listed, no entry left for %d in money",
                     adventure.gold);
    }
    return result;
}

// NothingFound needs both values to be exactly zero. A count of 0 with negative gold matches
// neither test and falls through to Nothing.
PetAdventureShow PetAdventureShowOf(const PetAdventure& adventure) {
    if (adventure.count < 0) {
        return PetAdventureShow::Nothing;  // not even the money is listed
    }
    if (adventure.count == 0 && adventure.gold == 0) {
        return PetAdventureShow::NothingFound;
    }
    if (adventure.count > 0 || adventure.gold > 0) {
        return PetAdventureShow::List;
    }
    return PetAdventureShow::Nothing;
}

// At most one of box and result is filled. Both stay empty for a refusal, an unknown kind, an
// event without a sentence and an outing that shows Nothing.
PetAdventureNotice PetAdventureNoticeOf(const PetAdventure& adventure) {
    PetAdventureNotice notice;
    if (adventure.result != 0) {
        return notice;
    }
    if (adventure.kind == 0) {
        notice.box = PetAdventureEventText(adventure.event);
    } else if (adventure.kind == 1) {
        switch (PetAdventureShowOf(adventure)) {
            case PetAdventureShow::NothingFound:
                notice.box = PET_NOTHING_FOUND_TEXT;
                break;
            case PetAdventureShow::List:
                notice.result = MakePetAdventureResult(adventure);
                break;
            case PetAdventureShow::Nothing:
                break;
        }
    }
    return notice;
}

// Up to 100 gives the first bag, 101 to 200 the second, and more the third. There is no check for
// zero or less; MakePetAdventureResult asks only for positive gold.
int32_t PetMoneyBagCode(int32_t gold) {
    return gold <= 100 ? 1090900 : gold <= 200 ? 1090901 : 1090902;
}

const char* PetAdventureEventText(int32_t event) {
    return event >= 0 && event < static_cast<int32_t>(std::size(EVENT_TEXTS)) ? EVENT_TEXTS[event]
                                                                             : nullptr;
}

std::optional<PetLevel> ReadPetLevel(CMsg& msg) {
    PetLevel level;
    level.result = NoticeRead<int32_t>(msg);
    // A refusal carries no id or level, so both keep their zeros and ApplyPetLevel must test
    // result before it compares ids.
    if (level.result == 0) {
        level.petId = NoticeRead<int32_t>(msg);
        level.level = NoticeRead<uint8_t>(msg);
    }
    if (!NoticeWhole(msg, "pet level")) {
        return std::nullopt;
    }
    return level;
}

// The first pet with the id wins. The returned pointer still belongs to the owner and lasts only
// as long as that pet stays in its slot.
CAvatarInfo* ApplyPetLevel(const PetLevel& level, const CPlayerInfo& owner) {
    if (level.result != 0) {
        return nullptr;
    }
    for (size_t i = 0; i < PET_LEVEL_SLOTS; ++i) {
        CAvatarInfo* const pet = owner.GetPet(i);
        // Slots may be empty between pets, so a null is skipped and does not end the search.
        if (pet != nullptr && pet->petId == level.petId) {
            pet->level = level.level;
            return pet;
        }
    }
    return nullptr;
}

std::optional<PetStatus> ReadPetStatus(CMsg& msg) {
    PetStatus status;
    // The order and widths of these reads are the message layout: 1, 4, 2, 2 and 2 bytes, 11
    // together.
    status.stateByte  = NoticeRead<uint8_t>(msg);
    status.stateValue = NoticeRead<int32_t>(msg);
    status.hunger     = NoticeRead<int16_t>(msg);
    status.mood       = NoticeRead<int16_t>(msg);
    status.third      = NoticeRead<int16_t>(msg);
    if (!NoticeWhole(msg, "pet status")) {
        return std::nullopt;
    }
    return status;
}

void ApplyPetStatus(const PetStatus& status, CAvatarInfo& pet) {
    pet.stateByte  = status.stateByte;
    pet.stateValue = status.stateValue;
    pet.hunger     = status.hunger;
    pet.mood       = status.mood;
    // The third 16-bit value of the message is the pet's vigour.
    pet.vigour     = status.third;
}

std::optional<PetActionAnswer> ReadPetActionAnswer(CMsg& msg) {
    PetActionAnswer answer;
    answer.result = NoticeRead<int32_t>(msg);
    // The action and check bytes follow only a zero result. The check byte is handed on as sent,
    // without being compared with PET_ACTION_CHECK_LAST here.
    if (answer.result == 0) {
        answer.action = NoticeRead<uint8_t>(msg);
        answer.check  = NoticeRead<uint8_t>(msg);
    }
    if (!NoticeWhole(msg, "pet action answer")) {
        return std::nullopt;
    }
    return answer;
}

