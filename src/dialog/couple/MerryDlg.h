#pragma once

// The lovers' dialog of the hall's wedding area: a single player proposes to another by name with
// a vow and one of his couple rings; a player with a lover divorces or asks to change the ring.
// It works in pages ("merry0".."merry6", page 0 the main one) and carries the hall's shortcut
// buttons; every leaving action stores a hall place for the hall to act on. The server decides
// everything; the dialog shows each reply's words.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/MusicTitle.h"
#include "gamedata/social/CoupleRequests.h"
#include "net/Msg.h"

class CMerryDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT    = "MerryDlg\\MerryDlg.xml";
    static constexpr const char* PICTURES  = "MerryDlg\\";
    static constexpr int32_t     PAGES     = 7;
    static constexpr size_t      MAX_RINGS = 11;

    struct OwnedRing {
        uint8_t     kind = 0;
        std::string name;  // GBK, the item's own name
    };

    CMerryDlg();
    ~CMerryDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void OnPageButton(int32_t button);         // "button0".."button5": page button + 1
    void OnBack();                             // "back"
    void OnSend();                             // "send": the current page's request
    void OnRingRow(int32_t row, bool change);  // "Ring_List" / "Ring_List1"
    void FillFriendList();

    int32_t                       GetPage() const { return m_page; }
    uint8_t                       GetChosenRing() const { return m_ring; }
    const std::vector<OwnedRing>& GetOwnedRings() const { return m_owned; }

private:
    void OnApplyAck(CMsg& msg);       // 6501
    void OnBreakAck(CMsg& msg);       // 6503
    void OnRingChangeAck(CMsg& msg);  // 6507
    void OnNoteResult(CMsg& msg);     // 6513
    void ShowPage(int32_t page);
    void RefreshPage();
    void CollectOwnedRings();
    void ShowCurrentRingName();

    int32_t                m_page    = 0;
    uint8_t                m_refresh = 0;
    uint8_t                m_ring    = 0;  // chosen in either ring list; 0 none yet
    CMsg                   m_held;
    RingChangeApply        m_question;
    std::vector<OwnedRing> m_owned;
    int32_t                m_shownTrack = -1;
    MusicBanner            m_banner;
};
