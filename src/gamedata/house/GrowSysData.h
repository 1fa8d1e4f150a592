#pragma once

// The garden data: what the client knows of the garden of the player's own house (its one
// plant, the pot it stands in, the visit log and the friends' trees) and the few values the
// plant dialogs read wherever they open. The in-house flag tells every reader whether a plant
// is this record's or one of the house room's pots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The own garden's one plant.
struct GrowPlantRecord {
    static constexpr uint8_t NO_MARK = 255;

    uint8_t                kind   = 0;  // 0 empty pot; 9 the beginner's peach; 19-22 the flowers
    int32_t                growth = 0;
    std::array<uint8_t, 4> careMarks{NO_MARK, NO_MARK, NO_MARK, NO_MARK};  // insects, unhappy,
                                                                           // fertiliser, water
    uint8_t allClear = 0;  // 1 when every mark is 0; 255 after a removal
    uint8_t stage    = 0;  // 0 none, 1 seed, 2 growing, 3 mature

    void SetCareMarks(const std::array<uint8_t, 4>& marks);
    void Remove();  // the pot is empty until the next report
};

struct GrowLogEntry {
    std::string firstText;   // kept, not shown
    std::string flowerName;  // GBK; empty for kinds other than the four flowers
    uint8_t     stolen = 0;  // nonzero: fruit taken; zero: the tree watered
    std::string visitor;
};

struct GrowFriendEntry {
    static constexpr size_t NAME_BYTES = 16;

    char    name[NAME_BYTES] = {};
    int32_t growth           = 0;
    uint8_t canWater         = 0;
    uint8_t canGain          = 0;
};

class CGrowSysData;
inline CGrowSysData* g_pGrowSysData = nullptr;

class CGrowSysData {
public:
    CGrowSysData();
    ~CGrowSysData();
    CGrowSysData(const CGrowSysData&)            = delete;
    CGrowSysData& operator=(const CGrowSysData&) = delete;

    void SetLogPages(uint8_t page, uint8_t lastPage);
    void GetLogPages(uint8_t* page, uint8_t* lastPage) const;
    void SetFriendPages(uint8_t page, uint8_t lastPage);
    void GetFriendPages(uint8_t* page, uint8_t* lastPage) const;

    void AddLogEntry(const std::string& firstText, uint8_t plantKind, uint8_t stolen,
                     const std::string& visitor);
    // False, the outputs untouched, for an index past the log.
    bool GetLogEntry(size_t index, std::string* firstText, std::string* flowerName, uint8_t* stolen,
                     std::string* visitor) const;
    void ClearLog() { m_log.clear(); }
    size_t GetLogCount() const { return m_log.size(); }

    // The name is cut to 15 bytes on a whole character; a flag is 1 only when its byte is 1.
    void   AddFriend(const std::string& name, int32_t growth, uint8_t canWater, uint8_t canGain);
    bool   GetFriend(size_t index, std::string* name, int32_t* growth, uint8_t* canWater,
                     uint8_t* canGain) const;
    void   ClearFriends() { m_friends.clear(); }
    size_t GetFriendCount() const { return m_friends.size(); }

    GrowPlantRecord&       GetPlant() { return *m_plant; }
    const GrowPlantRecord& GetPlant() const { return *m_plant; }

    // The display name of a log message's plant kind: the four flowers only.
    static const std::string& LogFlowerName(uint8_t plantKind);

    std::unique_ptr<GrowPlantRecord> m_plant;
    uint8_t                          m_potLevel    = 0;  // 0 plain, 1 and 2 the better pots
    int32_t                          m_inHouse     = 0;  // 1 while the own house is the state
    int32_t                          m_partnerCare = 0;  // a care with the partner is under way
    std::array<uint8_t, 2>           m_partnerBytes{};   // sent in care requests, never changed
    std::array<int32_t, 4>           m_seedCounts{};     // owned seeds of the flowers 13-16
    uint8_t                          m_logPage        = 0;
    uint8_t                          m_logLastPage    = 0;
    uint8_t                          m_friendPage     = 0;
    uint8_t                          m_friendLastPage = 0;
    int32_t                          m_gardenItemCode = 0;
    uint8_t                          m_wetness        = 0;

private:
    std::vector<GrowLogEntry>    m_log;
    std::vector<GrowFriendEntry> m_friends;
};
