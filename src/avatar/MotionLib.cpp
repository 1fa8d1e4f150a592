/*
 * Fills lists of motions for dancers, pets, babies, fairies and a costume doll, then hands them
 * out by index or at random. The fixed lists are filled from a name table, while the dance lists
 * grow by one entry per added name and are emptied between songs. Pet, baby and fairy lookups
 * first copy the wanted list into one shared selection and read from that, so a lookup that
 * matches nothing works on what the previous one left. A motion that failed to load still holds
 * its place in its list, which keeps indexes steady.
 */
#include "avatar/MotionLib.h"

// Loading and picking: every motion comes from the resource cache by file name against the
// calling thread's current pack, and the library keeps one reference per list entry.

#include <cstdio>
#include <cstring>

#include "avatar/BuiltInTables.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

CMotionLib* g_pMotionLib = nullptr;

namespace {

// Pet kinds of the sets in set order; 0 marks the kinds whose set stays empty but is still
// selected (1000120, 1000121, 1000172).
constexpr uint32_t kPetSetKinds[PET_MOTION_SETS] = {
    1000000, 1000001, 1000003, 1000007, 1000008, 1000002, 1000005, 1000006,
    1000004, 1000009, 1000010, 1000011, 1000012, 1000013, 1000014, 1000015,
    1000016, 1000017, 1000018, 1000120, 1000121, 1000170, 1000171, 1000172};
// Position of kind 1000008 in the table above; kinds 1000200 and 1000201 borrow this set, so
// reordering the table means changing this too.
constexpr int32_t kRabbitSet = 4;

// Returns an entry even on failure, so the caller's list keeps one entry per name and later
// indexes don't shift. The path for the log is built here, while the pack that was searched is
// still the current one.
MotionEntry LoadMotion(const std::string& name, uint32_t* missing) {
    MotionEntry entry;
    entry.motion = g_pResourceMgr != nullptr ? g_pResourceMgr->GetMotion(name) : nullptr;
    if (entry.motion == nullptr) {
        ++*missing;
        entry.missingPath = PackPathForLog(name);
    }
    return entry;
}

// What a getter hands out; asking for a missing motion names its file in the log, once.
CMotionResource* Take(const MotionEntry& entry) {
    if (entry.motion == nullptr && !entry.missingPath.empty()) {
        MRV_LOG_MISSING_FILE("motion", entry.missingPath);
    }
    return entry.motion;
}

// Gives back one reference per loaded entry and empties the list, so a second call on it releases
// nothing twice.
void ReleaseList(MotionList& list) {
    for (const MotionEntry& entry : list) {
        if (entry.motion != nullptr) {
            entry.motion->Release();
        }
    }
    list.clear();
}

}  // namespace

CMotionLib::CMotionLib() {
    g_pMotionLib = this;
}

// Clears the global only if it still points here, so destroying an older library leaves a newer
// one registered.
CMotionLib::~CMotionLib() {
    if (g_pMotionLib == this) {
        g_pMotionLib = nullptr;
    }
}

void CMotionLib::LoadAll() {
    LoadAll(BuiltInMotionNameTable());
}

// Each group is loaded between setting its own pack and resetting it, because names resolve
// against the current pack. Entries are appended in table order, so an index into a list is the
// name's position in its table row; this relies on the lists being empty beforehand.
void CMotionLib::LoadAll(const MotionNameTable& table) {
    m_specialIdleTime  = 0;
    m_stems            = table.stems;
    uint32_t   missing = 0, total = 0;
    const auto fill = [&](MotionList& list, const MotionNameTable::Names& names) {
        for (const std::string& name : names) {
            list.push_back(LoadMotion(name + ".mot", &missing));
            ++total;
        }
    };
    SetCurrentPack("Datas\\Motion.bin");
    for (int32_t c = 0; c < MOTION_CATEGORIES; ++c) {
        fill(m_male[c], table.male[c]);
    }
    for (int32_t c = 0; c < MOTION_CATEGORIES; ++c) {
        fill(m_female[c], table.female[c]);
    }
    ResetCurrentPack();
    SetCurrentPack("Datas\\petmotion.bin");
    for (int32_t s = 0; s < PET_MOTION_SETS; ++s) {
        for (int32_t a = 0; a < PET_MOTION_ACTIONS; ++a) {
            fill(m_petSets[s][a], table.pet[s][a]);
        }
    }
    ResetCurrentPack();
    SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
    for (int32_t s = 0; s < BABY_MOTION_SETS; ++s) {
        for (int32_t a = 0; a < BABY_MOTION_ACTIONS; ++a) {
            fill(m_babySets[s][a], table.baby[s][a]);
        }
    }
    ResetCurrentPack();
    SetCurrentPack("Datas\\Baby\\ZodiacAngel\\mot.bin");
    for (int32_t s = 0; s < FAIRY_MOTION_SETS; ++s) {
        for (int32_t a = 0; a < FAIRY_MOTION_ACTIONS; ++a) {
            fill(m_fairySets[s][a], table.fairy[s][a]);
        }
    }
    ResetCurrentPack();
    // Only totals are logged here; a missing file is named later, when something asks for it.
    if (missing != 0) {
        MRV_LOG_ERROR("motion library: %u of %u motions are missing from their packs", missing,
                      total);
    }
}

void CMotionLib::Release() {
    for (int32_t c = 0; c < MOTION_CATEGORIES; ++c) {
        ReleaseList(m_male[c]);
        ReleaseList(m_female[c]);
    }
    // Must come before ClearDanceMotions, which empties this list without releasing its entries.
    ReleaseList(m_petDance);
    ClearDanceMotions();
}

// The motion is put in no list, so the reference obtained here belongs to the caller, and a
// missing file is logged at once rather than on first use.
CMotionResource* CMotionLib::LoadNamedMotion(const std::string& name) {
    if (name.empty() || g_pResourceMgr == nullptr) {
        return nullptr;
    }
    CMotionResource* const motion = g_pResourceMgr->GetMotion(name);
    if (motion == nullptr) {
        MRV_LOG_MISSING_PACK_FILE("motion", name);
    }
    return motion;
}

// Takes the random number modulo the list size: 23 with 7 entries picks entry 2. The index is
// written even when the picked motion is missing and null is returned, but stays untouched when
// the list is empty.
CMotionResource* CMotionLib::PickRandom(const MotionList& list, int32_t* index) {
    if (list.empty()) {
        return nullptr;
    }
    const uint32_t picked = static_cast<uint32_t>(CrtRand()) % static_cast<uint32_t>(list.size());
    if (index != nullptr) {
        *index = static_cast<int32_t>(picked);
    }
    return Take(list[picked]);
}

CMotionResource* CMotionLib::GetRandomMotion(int32_t category, bool male, int32_t* index) const {
    if (category < 0 || category >= MOTION_CATEGORIES) {
        return nullptr;
    }
    return PickRandom(male ? m_male[category] : m_female[category], index);
}

CMotionResource* CMotionLib::GetMotion(int32_t category, uint32_t index, bool male) const {
    if (category < 0 || category >= MOTION_CATEGORIES) {
        return nullptr;
    }
    const MotionList& list = male ? m_male[category] : m_female[category];
    // The index is unsigned, so a negative value passed in becomes huge and fails this one test.
    return index < list.size() ? Take(list[index]) : nullptr;
}

uint32_t CMotionLib::GetMotionCount(int32_t category, bool male) const {
    if (category < 0 || category >= MOTION_CATEGORIES) {
        return 0;
    }
    return static_cast<uint32_t>((male ? m_male[category] : m_female[category]).size());
}

namespace {
CMotionResource* EntryAt(const MotionList& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? Take(list[index]) : nullptr;
}
}  // namespace

// Reads the female list; the second parameter has no effect on the choice.
CMotionResource* CMotionLib::GetDanceMotion(int32_t index, uint8_t) const {
    return EntryAt(m_femaleDance, index);
}

CMotionResource* CMotionLib::GetMaleDanceMotion(int32_t index) const {
    return EntryAt(m_maleDance, index);
}

CMotionResource* CMotionLib::GetPetDanceMotion(int32_t index) const {
    return EntryAt(m_petDance, index);
}

// Loads a pair of files that differ only in their first letter: "wabc.mot" gives "mabc.mot" for
// the male list and "wabc.mot" for the female one. Both lists grow by one on every call, even for
// a missing file, so the returned index fits both.
int32_t CMotionLib::AddDanceMotion(const char* name) {
    // The name within its 259 characters; an empty one still takes its two entries.
    std::string twin(name, strnlen(name, DANCE_MOTION_NAME - 1));
    uint32_t    missing = 0;
    if (!twin.empty()) {
        twin[0] = 'm';
    }
    m_maleDance.push_back(twin.empty() ? MotionEntry{} : LoadMotion(twin, &missing));
    if (!twin.empty()) {
        twin[0] = 'w';
    }
    m_femaleDance.push_back(twin.empty() ? MotionEntry{} : LoadMotion(twin, &missing));
    if (missing != 0) {
        MRV_LOG_ERROR("dance motion %s: %u of its 2 twins are missing", twin.c_str(), missing);
    }
    return static_cast<int32_t>(m_maleDance.size()) - 1;
}

// Pets and babies share this one list, so the returned index is a position among both, in order of
// adding. A missing motion still takes its place, and is logged when it is fetched.
int32_t CMotionLib::AddPetDanceMotion(std::string_view pack, const char* name) {
    SetCurrentPack(pack);
    uint32_t missing = 0;
    m_petDance.push_back(
        LoadMotion(std::string(name, strnlen(name, DANCE_MOTION_NAME - 1)), &missing));
    return static_cast<int32_t>(m_petDance.size()) - 1;
}

int32_t CMotionLib::AddPetMotion(const char* name) {
    return AddPetDanceMotion("Datas\\petmotion.bin", name);
}

int32_t CMotionLib::AddBabyMotion(const char* name) {
    return AddPetDanceMotion("Datas\\Baby\\Babymotion.bin", name);
}

void CMotionLib::ClearDanceMotions() {
    ReleaseList(m_maleDance);
    ReleaseList(m_femaleDance);
    // The pet dance list's references go with Release at the end; a song only forgets them.
    m_petDance.clear();
}

// Finds the set whose position in the kind table matches, then copies its list for the action:
// kind 1000007 selects set 3. The two rabbit kinds are mapped only on request. False means that
// the selection was not changed.
bool CMotionLib::SelectKindList(int32_t action, uint32_t petKind, bool mapRabbits) {
    if (action < 0 || action >= PET_MOTION_ACTIONS) {
        return false;
    }
    for (int32_t s = 0; s < PET_MOTION_SETS; ++s) {
        if (kPetSetKinds[s] == petKind) {
            m_selection = m_petSets[s][action];
            return true;
        }
    }
    if (mapRabbits && (petKind == 1000200 || petKind == 1000201)) {
        m_selection = m_petSets[kRabbitSet][action];
        return true;
    }
    return false;  // the last selection stays
}

// The result of the selection is ignored on purpose: an unknown kind or action draws from the list
// selected last, which may be a baby's or a fairy's.
CMotionResource* CMotionLib::GetRandomKindMotion(int32_t action, uint32_t petKind, int32_t* index) {
    SelectKindList(action, petKind, true);
    return PickRandom(m_selection, index);
}

// Rabbit mapping is off here, so unlike the random pick, kinds 1000200 and 1000201 leave the last
// selection in place.
CMotionResource* CMotionLib::GetKindMotion(int32_t action, uint32_t petKind, uint32_t index) {
    SelectKindList(action, petKind, false);
    return index < m_selection.size() ? Take(m_selection[index]) : nullptr;
}

namespace {
int32_t BabySet(int32_t babyKind) {
    return babyKind == 1100000 ? 0 : babyKind == 1100001 ? 1 : -1;
}
}  // namespace

void CMotionLib::SelectBabyList(int32_t action, int32_t babyKind) {
    const int32_t set = BabySet(babyKind);
    if (set >= 0 && action >= 0 && action < BABY_MOTION_ACTIONS) {
        m_selection = m_babySets[set][action];
    }  // any other kind keeps the last selection
}

CMotionResource* CMotionLib::GetRandomBabyMotion(int32_t action, int32_t babyKind) {
    SelectBabyList(action, babyKind);
    return PickRandom(m_selection, nullptr);
}

CMotionResource* CMotionLib::GetBabyMotion(int32_t action, int32_t babyKind, uint32_t index) {
    SelectBabyList(action, babyKind);
    return index < m_selection.size() ? Take(m_selection[index]) : nullptr;
}

// Kind 13 uses set 0 and kind 12 uses set 1; any other kind, or an action out of range, draws from
// the last selection.
CMotionResource* CMotionLib::GetRandomFairyMotion(int32_t action, uint8_t fairyKind) {
    const int32_t set = fairyKind == 13 ? 0 : fairyKind == 12 ? 1 : -1;
    if (set >= 0 && action >= 0 && action < FAIRY_MOTION_ACTIONS) {
        m_selection = m_fairySets[set][action];
    }
    return PickRandom(m_selection, nullptr);
}

void CMotionLib::LoadDollMotions(const std::string& costumeName) {
    if (!m_dollWalk.empty() || !m_doll.empty() || !m_dollExtra.empty()) {
        return;  // the first costume's doll stays for the life of the program
    }
    // Any costume name other than the three below gets doll 1.
    int32_t doll = 1;
    if (costumeName == Gbk("天线宝宝—拉拉")) {
        doll = 2;
    } else if (costumeName == Gbk("天线宝宝—迪西")) {
        doll = 3;
    } else if (costumeName == Gbk("天线宝宝—丁丁")) {
        doll = 4;
    }
    const char prefix = doll <= 2 ? 'w' : 'm';
    SetCurrentPack("Datas\\Motion.bin");
    uint32_t   missing = 0;
    const auto fill    = [&](MotionList& list, char kind, int32_t count) {
        for (int32_t n = 1; n <= count; ++n) {
            char name[64];
            // Doll 3, kind 'l' and number 2 give "mtianxian3_l2.mot"; file numbers start at 1,
            // list indexes at 0.
            std::snprintf(name, sizeof(name), "%ctianxian%d_%c%d.mot", prefix, doll, kind, n);
            list.push_back(LoadMotion(name, &missing));
        }
    };
    // These counts add up to the 10 in the message below, and the getters rely on them: five
    // walks, two poses, three extras.
    fill(m_dollWalk, 'w', 5);
    fill(m_doll, 'l', 2);
    fill(m_dollExtra, 'r', 3);
    if (missing != 0) {
        MRV_LOG_ERROR("antenna doll %d: %u of its 10 motions are missing", doll, missing);
    }
}

CMotionResource* CMotionLib::GetDollWalkMotion(uint32_t n) const {
    return n < 5 && n < m_dollWalk.size() ? Take(m_dollWalk[n]) : nullptr;
}

CMotionResource* CMotionLib::GetDollMotion(uint32_t n) const {
    if (m_doll.empty()) {
        return nullptr;
    }
    // Numbers 0 to 2 give the first motion and 3 upwards the second, or the first again if the
    // list holds just one.
    return Take(n < 3 || m_doll.size() < 2 ? m_doll[0] : m_doll[1]);
}

CMotionResource* CMotionLib::GetRandomDollMotion() const {
    if (m_dollExtra.empty()) {
        return nullptr;
    }
    // Draws among the three extras loaded; the size test below guards against a shorter list.
    const size_t picked = static_cast<size_t>(CrtRand() % 3);
    return picked < m_dollExtra.size() ? Take(m_dollExtra[picked]) : nullptr;
}
