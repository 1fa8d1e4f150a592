#pragma once

// The treasure house: nine jars on a board, smashed one at a time with the hammer for items,
// chances, coupons, the gold jar's wings or a devil that blocks play until driven away for M
// money. Chances are bought, the board refreshed or turned over, coupons exchanged for one of
// five prizes. The server decides every outcome and keeps every counter; the dialog mirrors
// them and adjusts its copy by what the replies announce. A successful smash is revealed
// three seconds later through the countdown manager's group 8, over which the board stays
// disabled.

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "dialog/DialogBase.h"
#include "dialog/treasure/TreasureHouseRules.h"
#include "gamedata/agency/CountdownMgr.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"

class CMsg;

namespace Ctl2D {
class CCtlEventSink;
}

class CTreasureHouseDlg : public CDialogBase {
public:
    static constexpr int32_t COUNTDOWN_GROUP = 8;
    static constexpr int32_t SMASH_EFFECT    = 311;
    static constexpr uint8_t CURSOR_HAMMER   = 2;
    static constexpr int32_t RULE_ROWS       = 18;

    CTreasureHouseDlg();
    ~CTreasureHouseDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void Close();  // sends 2086 and 2000, then the base close

    // Delegates.
    void OnJarClick(int32_t jar);  // 0..8
    void OnJarHover(int32_t jar, int32_t leaving);
    void OnSmashRevealed(const CCountdownKey& key);
    void OnPrizeRowSelected(int32_t row);

    // The game state, as the replies left it.
    int32_t GetHammers() const { return m_hammers; }
    int32_t GetUsedChances() const { return m_used; }
    int32_t GetTotalChances() const { return m_total; }
    int32_t GetCoupons() const { return m_coupons; }
    int32_t GetRefreshCount() const { return m_refreshes; }
    int32_t GetObtainedSlotsUsed() const { return m_obtainedUsed; }
    int32_t GetCurrentPrize() const { return m_currentPrize; }
    int32_t GetChancesToBuy() const { return m_chancesToBuy; }
    int32_t GetHoverState() const { return m_hover; }
    bool    IsHammerMode() const { return m_hammerMode; }
    bool    IsDevilPresent() const { return m_devil; }
    int32_t GetJar(int32_t jar) const { return m_jars[static_cast<size_t>(jar)]; }
    // The picture last given to a jar (its pushed one once smashed) and to an obtained slot
    // (1..10); empty when none was set.
    const std::string&    GetJarPicture(int32_t jar) const;
    const std::string&    GetObtainedPicture(int32_t slot) const;
    const CEffectEmitter& GetSmashEffect() const { return m_smashEffect; }

private:
    // Replies.
    void OnStateAck(CMsg& msg);
    void OnFlipAck(CMsg& msg);
    void OnRefreshAck(CMsg& msg);
    void OnExchangeAck(CMsg& msg);
    void OnBuyChanceAck(CMsg& msg);
    void OnSmashAck(CMsg& msg);
    void OnDevilAck(CMsg& msg);
    void OnMoneyAck(CMsg& msg);

    // Panels and buttons.
    void BindControls();
    void OnRefreshClick();
    void OnRemakeClick();
    void OnAddHammerClick();
    void OnBuyHammerClick(int32_t pack);
    void OnChangeClick();
    void OnPrizeStep(int32_t step);  // -1 prev, +1 next
    void ShowRules();
    void ShowBadges();
    void ShowPreview();
    void ShowPrizeIndex();

    // Display.
    void ShowNotice(int32_t notice, const char* first, const char* second);  // UTF-8
    void ShowDevilPanel();
    void ShowTotalChances();
    void ShowObtained(int32_t slot, int32_t code);  // slot 1..10
    void SetJarPushed(int32_t jar, const std::string& picture);
    void SetJarAllStates(int32_t jar, const std::string& picture);
    void SetPicture(const std::string& control, const std::string& picture);
    bool HasPicture(const std::string& picture);  // logs a missing one once
    bool LocalIsMale() const;

    static void SendRequest(uint16_t id, int flag);
    static void SendGuarded(const CMsg& msg, int flag);

    // Game state.
    std::array<int32_t, treasure::BADGES>   m_badges{1, 1, 1, 1, 1, 1, 1};
    int32_t                                 m_hammers = 0;
    int32_t                                 m_used    = 0;
    int32_t                                 m_total   = 0;
    std::array<int32_t, treasure::JARS>     m_jars{};
    int32_t                                 m_loginDays = 0;
    std::array<int32_t, treasure::OBTAINED> m_obtained{};
    int32_t                                 m_obtainedUsed   = 0;
    int32_t                                 m_coupons        = 0;
    int32_t                                 m_refreshes      = 0;
    int32_t                                 m_bought         = 0;
    bool                                    m_hammerMode     = false;
    bool                                    m_devil          = false;
    int32_t                                 m_hover          = 0;
    int32_t                                 m_selectedJar    = 0;
    int32_t                                 m_pendingOutcome = 0;
    int32_t                                 m_chancesToBuy   = 0;
    int32_t                                 m_currentPrize   = 0;
    bool                                    m_buyPanelShown  = false;
    bool                                    m_revealing      = false;

    TexFrame                                    m_bullet{};
    CEffectEmitter                              m_smashEffect;
    std::array<std::string, treasure::JARS>     m_jarPictures;
    std::array<std::string, treasure::OBTAINED> m_obtainedPictures;
    std::set<std::string>                       m_missingLogged;
};
