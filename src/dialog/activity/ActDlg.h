#pragma once

// The activity dialog: the server's activities as the activity-prize manager holds them (dates,
// daily hours, level limit), the player's progress counts (2091), and each activity's prizes
// with a 3D preview, exchanged for progress (2094; 2095 and 2123 answer). It keeps indices into
// the manager's lists, never pointers, so a list reloaded while it is open is read at the next
// access. Replies that come before it is built wait and run one a frame, in order.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/item/MyItemList.h"
#include "net/Msg.h"

struct ActInfo;
struct ActPrize;

class CActDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT              = "ActDlg\\ActDlg.xml";
    static constexpr const char* PICTURES            = "ActDlg\\";
    static constexpr int32_t     FIRST_LETTER        = 300000;  // 300000 A .. 300025 Z
    static constexpr size_t      LETTERS             = 26;
    static constexpr int32_t     SELECT_BUTTONS      = 4;
    // The dialog asks for a few replies as it opens, and takes one a frame while they wait;
    // past this many waiting, later replies are dropped (logged once while the line is full).
    static constexpr size_t      HELD_REPLIES        = 64;
    static constexpr int32_t     PANEL_ROWS          = 3;        // prize rows of the exchange panel
    static constexpr int32_t     PET_CODES           = 1000000;  // larger codes are pets
    static constexpr int32_t     SOUND_PRIZE_WON     = 256;      // "SE\huodongduijiang.wav"
    static constexpr uint32_t    COLOUR_PRIZE_NAME   = 0xff2e1866;
    static constexpr uint32_t    COLOUR_LETTER_COUNT = 0xff3e074c;

    CActDlg();
    ~CActDlg() override;

    void Create() override;
    void Update() override;  // one held reply a frame
    void OnMsg(CMsg* msg) override;

    // The controls, as the layout binds them.
    void OnSelectActivity(int32_t button);  // ActSelBtn1..4 carry 1..4
    void ShowFirstActivity();
    void ShowSecondActivity();
    void ShowActivityInfo(int32_t activity);
    void OnPrevPrize();
    void OnNextPrize();
    void OnPrizeListSelect(int32_t row);
    void OnRedeem();
    void OnConfirmExchange();  // 2094
    void OnAwardSP();          // 2094 for the chosen one of a prize's three items
    void OnCancelExchange();
    void OnCloseExchange();
    void OnConfirmPrize();
    void OnClose();

    // The replies.
    void OnProgressAck(CMsg& msg);  // 2091
    void OnExchangeAck(CMsg& msg);  // 2095
    void OnPrizeAck(CMsg& msg);     // 2123
    void OnItemListAck(CMsg& msg);  // 7018, read by the owned-item list first

    // "YYYY.MM.DD~YYYY.MM.DD" from the dates' first eight characters; a shorter date gives the
    // pieces it has.
    static std::string DateRange(const ActInfo& activity);

    int32_t                             GetCurrentActivity() const { return m_currentActivity; }
    int32_t                             GetExchangeActivity() const { return m_exchangeActivity; }
    int32_t GetPrizeIndex() const { return m_prizeIndex; }
    int32_t                             GetExchangeKind() const { return m_exchangeKind; }
    uint8_t                             IsPrizeWon() const { return m_prizeWon; }
    int32_t                             GetErrorCode() const { return m_errorCode; }
    int32_t                             GetWonItem() const { return m_wonItem; }
    const std::string&                  GetPrizeName() const { return m_prizeName; }
    size_t                              GetHeldCount() const { return m_held.size(); }
    const std::vector<CMyItem>&         GetLetters() const { return m_letters; }
    const std::array<int32_t, LETTERS>& GetLetterCounts() const { return m_letterCounts; }

private:
    void            HandleMsg(CMsg& msg);
    void            RecomputeExchangeKind();
    void            PreviewPrize();
    void            ShowPrizeIndex();
    void            SelectPrizeRow();
    void            ShowLetters();
    const ActPrize* SelectedPrize() const;
    bool            IsMale() const;

    int32_t                      m_currentActivity  = 0;
    int32_t                      m_exchangeActivity = 0;
    int32_t                      m_prizeIndex       = 0;
    int32_t                      m_exchangeKind     = 0;
    uint8_t                      m_prizeWon         = 0;
    int32_t                      m_errorCode        = -2;
    std::string                  m_prizeName;
    int32_t                      m_wonItem    = 0;
    int32_t                      m_pressedTab = 0;  // 1 or 2 once a view is shown
    std::deque<CMsg>             m_held;
    bool                         m_heldFullWarned = false;
    std::map<int32_t, int32_t>   m_counts;  // 2091's packed counts under key 0
    std::vector<CMyItem>         m_letters;
    std::array<int32_t, LETTERS> m_letterCounts{};
    std::weak_ptr<CDialogBase*>  m_ownBox;
};
