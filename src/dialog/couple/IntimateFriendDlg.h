#pragma once

// The intimate friends' dialog of the hall's wedding area: a player without an intimate friend
// proposes to another by name with a text; one with a friend sees the couple page (both
// avatars, the relation's level as stars, the vow and the relation's value), picks the honour
// shown and wears or takes off its badge, changes the couple ring and breaks the relation up.
// Pages "merry0".."merry7", page 0 the main one; the hall's shortcuts leave with a hall place.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/MusicTitle.h"
#include "gamedata/social/CoupleRequests.h"
#include "net/Msg.h"

class CIntimateFriendDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT    = "IntimateFriend\\IntimateFriend.xml";
    static constexpr const char* PICTURES  = "IntimateFriend\\";
    static constexpr int32_t     PAGES     = 8;
    static constexpr size_t      MAX_RINGS = 11;

    CIntimateFriendDlg();
    ~CIntimateFriendDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void OnPageButton(int32_t button);   // "button0".."button6": page button + 1
    void OnBack();                       // "back", "closeDlg"
    void OnSend();                       // "send": the current page's request
    void OnOwnedRingRow(int32_t row);    // "Ring_List2"
    void OnHonourRow(int32_t row);       // "Ring_List1"
    void OnBadgeButton(int32_t button);  // "buttonHonour0".."buttonHonour4"
    void OnBadgeEquip(bool equip);       // "buttonHonourequip", "buttonHonourUnload"
    void FillFriendList();

    int32_t                         GetPage() const { return m_page; }
    int32_t                         GetSelectedBadge() const { return m_badge; }
    const std::vector<std::string>& GetOwnedRingNames() const { return m_ownedRings; }
    const std::string&              GetStarPicture() const { return m_star; }

private:
    void OnApplyAck(CMsg& msg);       // 6501
    void OnBreakAck(CMsg& msg);       // 6503
    void OnRingChangeAck(CMsg& msg);  // 6507
    void OnCoupleInfoAck(CMsg& msg);  // 6515
    void OnHonourAck(CMsg& msg);      // 6517
    void OnBadgeEquipAck(CMsg& msg);  // 14003
    void ShowPage(int32_t page);
    void RefreshPage();
    void CollectOwnedRings();
    void ShowRingName(const char* label);

    int32_t                  m_page     = 0;
    uint8_t                  m_refresh  = 0;
    int32_t                  m_badge    = -1;  // the badge button picked, 0..4
    int32_t                  m_ownedRow = -1;  // the owned ring picked; none yet
    CMsg                     m_held;
    RingChangeApply          m_question;
    std::vector<std::string> m_ownedRings;  // GBK item names, in item-list order
    std::string              m_star;
    int32_t                  m_shownTrack = -1;
    MusicBanner              m_banner;
};
