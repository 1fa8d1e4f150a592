/*
 * Keeps the state of the growing system: one plant record, a visitor log and a friend list, the
 * last two with their own page numbers. The latest object constructed makes itself reachable
 * through a global pointer. Log and friend entries are appended in the order they arrive and read
 * back by index. The indexed getters return false past the end and leave the caller's variables
 * untouched.
 */
#include "gamedata/house/GrowSysData.h"

#include <algorithm>
#include <cstring>

#include "platform/Gbk.h"

void GrowPlantRecord::SetCareMarks(const std::array<uint8_t, 4>& marks) {
    careMarks = marks;
    // Derived from the marks, so they should be changed through this method: marks 0, 0, 0, 0 give
    // 1, and a single nonzero mark gives 0.
    allClear  = std::all_of(marks.begin(), marks.end(), [](uint8_t m) { return m == 0; }) ? 1 : 0;
}

void GrowPlantRecord::Remove() {
    kind   = 0;
    growth = 0;
    careMarks.fill(NO_MARK);
    stage    = 0;
    allClear = NO_MARK;  // neither clear nor troubled until the server reports the pot again
}

CGrowSysData::CGrowSysData() : m_plant(std::make_unique<GrowPlantRecord>()) {
    g_pGrowSysData = this;
}

CGrowSysData::~CGrowSysData() {
    // If another object has registered since, the pointer belongs to that one and must survive
    // this destructor.
    if (g_pGrowSysData == this) {
        g_pGrowSysData = nullptr;
    }
}

// Stored as given and not checked against the number of entries held.
void CGrowSysData::SetLogPages(uint8_t page, uint8_t lastPage) {
    m_logPage     = page;
    m_logLastPage = lastPage;
}

void CGrowSysData::GetLogPages(uint8_t* page, uint8_t* lastPage) const {
    *page     = m_logPage;
    *lastPage = m_logLastPage;
}

void CGrowSysData::SetFriendPages(uint8_t page, uint8_t lastPage) {
    m_friendPage     = page;
    m_friendLastPage = lastPage;
}

void CGrowSysData::GetFriendPages(uint8_t* page, uint8_t* lastPage) const {
    *page     = m_friendPage;
    *lastPage = m_friendLastPage;
}

const std::string& CGrowSysData::LogFlowerName(uint8_t plantKind) {
    static const std::string names[] = {Gbk("一品梅"), Gbk("三色堇"), Gbk("五色菊"), Gbk("七色花")};
    static const std::string none;
    // Kind 19 maps to index 0, so 21 gives the third name. Other kinds get a shared empty string,
    // which keeps the returned reference valid.
    return plantKind >= 19 && plantKind <= 22 ? names[plantKind - 19] : none;
}

void CGrowSysData::AddLogEntry(const std::string& firstText, uint8_t plantKind, uint8_t stolen,
                               const std::string& visitor) {
    // The flower's name is looked up now and stored as text; the plant kind itself is not kept in
    // the entry.
    m_log.push_back({firstText, LogFlowerName(plantKind), stolen, visitor});
}

bool CGrowSysData::GetLogEntry(size_t index, std::string* firstText, std::string* flowerName,
                               uint8_t* stolen, std::string* visitor) const {
    if (index >= m_log.size()) {
        return false;
    }
    const GrowLogEntry& entry = m_log[index];
    *firstText                = entry.firstText;
    *flowerName               = entry.flowerName;
    *stolen                   = entry.stolen;
    *visitor                  = entry.visitor;
    return true;
}

void CGrowSysData::AddFriend(const std::string& name, int32_t growth, uint8_t canWater,
                             uint8_t canGain) {
    GrowFriendEntry entry;
    // A cut inside a double-byte character would leave half a glyph before the terminator.
    const std::string kept = GbkTruncate(name, GrowFriendEntry::NAME_BYTES - 1);
    // No terminator is copied, so the name array of a new entry has to start out zeroed. The cut
    // to NAME_BYTES - 1 leaves room for that last zero.
    std::memcpy(entry.name, kept.data(), kept.size());
    entry.growth   = growth;
    // Only exactly 1 counts as yes; a 2 or 255 is stored as 0, so readers see nothing but 0 or 1.
    entry.canWater = canWater == 1 ? 1 : 0;
    entry.canGain  = canGain == 1 ? 1 : 0;
    m_friends.push_back(entry);
}

bool CGrowSysData::GetFriend(size_t index, std::string* name, int32_t* growth, uint8_t* canWater,
                             uint8_t* canGain) const {
    if (index >= m_friends.size()) {
        return false;
    }
    const GrowFriendEntry& entry = m_friends[index];
    *name                        = entry.name;
    *growth                      = entry.growth;
    *canWater                    = entry.canWater;
    *canGain                     = entry.canGain;
    return true;
}
