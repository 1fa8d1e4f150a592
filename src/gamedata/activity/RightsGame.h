#pragma once

// The nobles-and-servants game as the client holds it: the player's role and counts, a noble's
// servants, a servant's noble and time to freedom, the own log, the friends who can be rescued
// and their news. The server decides every outcome; this copy follows its replies. The player
// panel's game page and the hall read the same state through this one class.
//
// Readers take a reply's body after its result of 0. A body shorter than its fields, or a count
// the body cannot hold, changes nothing and is logged. Wire texts are cut on a whole character
// and are only ever arguments of the log formats, never formats.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CMsg;

class CRightsGame {
public:
    static constexpr int32_t  ROLE_FREE           = 1;
    static constexpr int32_t  ROLE_NOBLE          = 2;
    static constexpr int32_t  ROLE_SERVANT        = 3;
    static constexpr int32_t  DAILY_INTERACTIONS  = 6;
    static constexpr int32_t  SLOT_LIMIT          = 7;
    static constexpr int32_t  SCORE_TO_CHANGE     = 750;
    static constexpr int32_t  SERVANT_ROWS        = 3;
    static constexpr int32_t  RESCUE_ROWS         = 9;
    static constexpr uint32_t NO_COUNTDOWN        = 1000000;  // also a reported servant timer
    static constexpr uint32_t COUNTDOWN_CAP       = 152419;   // longer ones lose a minute
    // A day of the game brings some dozens of log entries and news; past this the oldest go.
    static constexpr size_t   LOG_LIMIT           = 1000;
    static constexpr size_t   TEXT_BYTES          = 255;      // a wire text, cut
    static constexpr int32_t  ITEM_SHIELD         = 101246;
    static constexpr int32_t  ITEM_CONFUSE_POTION = 101247;
    static constexpr int32_t  ITEM_SOBER_POTION   = 101248;
    static constexpr int32_t  FIRST_TORMENT       = 11;
    static constexpr int32_t  FIRST_CURSE         = 21;
    static constexpr int32_t  INTERACTION_KINDS   = 10;
    static constexpr uint32_t SHIELD_CAP          = 200;  // longer shields lose 40 seconds
    static constexpr uint32_t SHIELD_FLOOR        = 60;   // a shorter one is over

    struct Servant {
        std::string name;
        int32_t     timer = 0;  // seconds until free
    };
    // An own-log or a friends' news entry.
    struct Entry {
        int32_t     type = 0;
        std::string first;
        std::string second;
    };
    struct Friend {
        std::string name;
        std::string second;  // the friend's noble
    };
    // Another player as the hall's menu targets him: his role and how often he was confused and
    // rescued today.
    struct Target {
        int32_t role     = 0;
        int32_t confused = 0;
        int32_t rescued  = 0;
    };

    // --- readers ---
    bool ReadState(CMsg& msg);    // 63402; the hall's record adds two counts after the nine
    bool ReadDetails(CMsg& msg);  // 63404; replaces the servants and the own log
    bool ReadRefresh(CMsg& msg);  // 63438: 63402's nine, then 63404 up to the shield seconds
    bool ReadTarget(CMsg& msg);   // 63406: the menu's target, three values
    // 63424: replaces the rescue list (back to page 1) and the news with the ones it carries
    // (the newest LOG_LIMIT), which are also handed back in `news` for the page's lines.
    bool        ReadRescueList(CMsg& msg, std::vector<Entry>& news);
    static bool ReadOwnEntry(CMsg& msg, Entry& out);   // type, name, name if type 4
    static bool ReadNewsEntry(CMsg& msg, Entry& out);  // type, name, name if type 9 or less
    // A pushed entry; past LOG_LIMIT the oldest is forgotten.
    void        AddOwnEntry(const Entry& entry) { AddBounded(m_ownLog, entry); }
    void        AddNews(const Entry& entry) { AddBounded(m_news, entry); }

    // --- results ---
    void OnConfuseBought();
    void OnRescueBought();
    void OnSlotBought();
    void OnInteraction();  // a torment or a curse went through
    // The remembered servant leaves the list; false (logged) when the index names none.
    bool OnReleased();
    // The remembered friend leaves the list and a rescue and a sober potion are spent; false
    // (logged) when the index names no entry, the counts then still drop.
    bool OnRescued();
    // The player or one of his servants went free: the servants and the own log go.
    void OnTermEnded();
    // An item of the page bought; false for any other item.
    bool OnItemBought(int32_t item);
    void SetScore(int32_t score) { m_score = score; }

    // --- requests ---
    // A noble's row: the servant at (first visible row + row), or null.
    const Servant* ServantAtRow(int32_t row) const;
    void           RememberTorment(const std::string& name, int32_t type);
    void           RememberRelease(const std::string& name, int32_t index);
    void           RememberCurse(int32_t type) { m_pendingCurse = type; }
    // A rescue row of the current page: its list index, or -1.
    int32_t RescueIndexAtRow(int32_t row) const;
    void    RememberRescue(int32_t index);
    // The servants whose timers came as 0, parked so they are reported once.
    std::vector<std::string> TakeDueServants();
    // A servant's own freedom came due (timer 0): parked; true once.
    bool TakeOwnFreedom();
    // One second of every countdown the role holds: a noble's shield and servants (a servant
    // at 0 is parked and named in `due`), a servant's own freedom (true when it came due and
    // was parked). The other roles keep only the shield.
    bool Tick(std::vector<std::string>& due);
    // Every frame: a shield below a minute is over.
    void DropShortShield();
    // Torment 11..20 or curse 21..30 from r = rand() mod 10.
    static int32_t InteractionType(int32_t first, int rand);

    // --- paging ---
    int32_t RescuePageCount() const;  // nine to a page, at least 1
    void    SetRescuePage(int32_t page);
    int32_t GetRescuePage() const { return m_rescuePage; }
    void    SetFirstServantRow(int32_t row) { m_firstServantRow = row < 0 ? 0 : row; }

    // --- rules ---
    bool RowEnabled(int32_t row) const;  // Torment/Release of a visible servant row
    bool CanCurse() const;
    bool CanAddSlot() const { return m_slots < SLOT_LIMIT; }
    bool CanChange() const { return m_score >= SCORE_TO_CHANGE; }

    // --- texts (GBK) ---
    std::string        OwnLine(const Entry& entry) const;  // the noble's name for 21..30
    static std::string NewsLine(const Entry& entry, bool fromList);
    std::string        CountdownText() const;  // "hh:mm:ss", or empty
    // "金刚罩倒计时:hh:mm:ss" while an active shield runs, else empty (the label hidden).
    std::string        ShieldText() const;
    std::string        PendingTormentLine() const;
    std::string        PendingCurseLine() const;
    static std::string PurchaseQuestion(bool rescue, int32_t bought);
    static std::string OwnedText(int32_t count);  // "拥有此道具%d个"
    // A refused purchase's text (UTF-8): "未知错误" for a code without a row, null for the
    // code the server sends when it has told the player already.
    static const char* ShopRefusalText(int32_t code);
    static const char* RescueRefusalText(int32_t code);  // null for a code without a row

    // A reply's leading result; false (logged) when the reply is too short to hold one.
    static bool ReadResult(CMsg& msg, int32_t& result);

    int32_t GetRole() const { return m_role; }
    int32_t GetConfuse() const { return m_confuse; }
    int32_t GetConfuseBought() const { return m_confuseBought; }
    int32_t GetRescue() const { return m_rescue; }
    int32_t GetRescueBought() const { return m_rescueBought; }
    int32_t GetConfusePotions() const { return m_confusePotions; }
    int32_t GetSoberPotions() const { return m_soberPotions; }
    int32_t GetInteractions() const { return m_interactions; }
    int32_t GetSlots() const { return m_slots; }
    int32_t GetServantCount() const { return m_servantCount; }
    int32_t GetScore() const { return m_score; }
    int32_t GetShields() const { return m_shields; }
    // The hall's record: o1 role .. o9, then its two further counts (o10, o11).
    std::array<int32_t, 11> HallRecord() const;
    const Target&           GetTarget() const { return m_target; }

    uint32_t                    GetFreedomTimer() const { return m_freedomTimer; }
    uint32_t                    GetShieldSeconds() const { return m_shieldSeconds; }
    bool                        IsShieldActive() const { return m_shieldActive; }
    const std::string&          GetNobleName() const { return m_nobleName; }
    const std::vector<Servant>& GetServants() const { return m_servants; }
    const std::deque<Entry>&    GetOwnLog() const { return m_ownLog; }
    const std::vector<Friend>&  GetRescueList() const { return m_rescueList; }
    const std::deque<Entry>&    GetNews() const { return m_news; }
    const std::string&          GetPendingName() const { return m_pendingName; }
    const std::string&          GetPendingRescueName() const { return m_pendingRescueName; }

private:
    static void AddBounded(std::deque<Entry>& log, const Entry& entry);
    bool ReadNine(CMsg& msg, std::array<int32_t, 9>& out) const;
    struct Details;
    bool ReadDetailsHead(CMsg& msg, Details& out) const;
    void Apply(const std::array<int32_t, 9>& state);
    void Apply(Details& details);

    int32_t                m_role           = 0;
    int32_t                m_confuse        = 0;
    int32_t                m_confuseBought  = 0;
    int32_t                m_rescue         = 0;
    int32_t                m_rescueBought   = 0;
    int32_t                m_confusePotions = 0;
    int32_t                m_soberPotions   = 0;
    std::array<int32_t, 2> m_further{};     // kept, not used
    std::array<int32_t, 2> m_hallCounts{};  // o10, o11 when the record carries them
    int32_t                m_interactions = 0;
    int32_t                m_slots        = 0;
    int32_t                m_servantCount = 0;
    std::vector<Servant>   m_servants;
    std::string            m_nobleName;
    uint32_t               m_freedomTimer  = NO_COUNTDOWN;
    uint32_t               m_shieldSeconds = 0;
    bool                   m_shieldActive  = false;
    int32_t                m_score         = 0;
    int32_t                m_shields       = 0;
    std::deque<Entry>      m_ownLog;
    std::vector<Friend>    m_rescueList;
    int32_t                m_rescuePage = 0;
    std::deque<Entry>      m_news;
    int32_t                m_firstServantRow = 0;
    Target                 m_target;

    int32_t     m_pendingTorment = 0;
    int32_t     m_pendingCurse   = 0;
    std::string m_pendingName;
    int32_t     m_pendingServant = -1;
    int32_t     m_pendingRescue  = -1;
    std::string m_pendingRescueName;
};
