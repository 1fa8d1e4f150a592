#pragma once

// The panel that shows everything about one player: profile and avatar, friend, blacklist,
// whisper and mail actions, the promoter and student pages, statistics, achievements, medals and
// emblems, puzzles, angel certification and angel love, the monster book, the constellation
// trials and the nobles game. Its owner (a social state) runs it, hands it every message, and
// reads its requests through ReadPlayerInfoRequests below while it is open and once it closes.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "dialog/DialogBase.h"
#include "dialog/monster/MonsterBookPanel.h"
#include "dialog/playerinfo/PlayerRecordReader.h"
#include "dialog/rights/RightsGameScreen.h"
#include "dialog/shop/PlayerInfoPage.h"
#include "gamedata/activity/RightsGame.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "system/TextureMgr.h"

class CPlayerInfo;
class CAvatarInfo;
class CItemInfo;
namespace Ctl2D {
class CCtlEventSink;
class CEftAlphaBlend;
}  // namespace Ctl2D

class CPlayerInformationDlg : public CDialogBase, public IMonsterPanelOwner {
public:
    static constexpr const char* LAYOUT   = "PlayerInformationDlg\\PlayerInformationDlg_man.xml";
    static constexpr const char* POP_MENU = "PlayerInformationDlg\\PopMenu.xml";
    static constexpr const char* DEFAULT_BACKGROUND =
        "PlayerInformationDlg\\PlayerInformationDlg0_man.an";
    static constexpr size_t  PETS           = 16;
    static constexpr int32_t CONSTELLATIONS = 12;
    static constexpr int32_t STAR_SLOTS     = 10;
    static constexpr int32_t PUZZLES        = 8;
    static constexpr int32_t STAR_ELVES     = 220;  // shared by a constellation's stars
    static constexpr int32_t STAR_COUNTS[CONSTELLATIONS] = {8, 10, 10, 8, 10, 10,
                                                            8, 9,  10, 9, 10, 9};

    static constexpr size_t   STAR_SLOT_COUNT         = CONSTELLATIONS * STAR_SLOTS;
    static constexpr uint32_t PARTNER_STATE_PERIOD_MS = CPlayerInfoMgr::PET_STATUS_PERIOD_MS;
    static constexpr int32_t  EMBLEM_SLOTS            = 10;
    static constexpr int32_t  HONOUR_ROWS             = 3;
    static constexpr int32_t  HONOUR_COLUMNS          = 7;
    static constexpr int32_t  EQUIP_SLOTS             = 7;

    // One family emblem of the list (7598): its id and how many are held.
    struct Emblem {
        uint8_t  id;
        uint16_t count;
    };

    // The gender is the known record's, or 1 for a player the owner does not know.
    CPlayerInformationDlg(const std::string& nickname, int32_t gender);
    ~CPlayerInformationDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void OnOpened() override { OnShow(); }

    // The views the book hides while it is open.
    void OnShow();
    void OnHide();
    void SetInfoWindowVisible(bool on);
    void SetInfoWindowEnabled(bool on) override;
    void OnBookHidesOwner() override { OnHide(); }
    void OnBookShowsOwner() override { OnShow(); }

    // What the owner reads. The whisper is answered once per click of "Dialog".
    bool TakeWhisperRequest(std::string& text);
    bool TakeMailRequest(std::string& name) const;
    void GetHouseRequestName(std::string& name) const { name = m_nickname; }
    void GetOtherPlayerName(std::string& name) const { GetRequestedName(name); }
    // Copies the name the panel asks its owner to show next; its own string stays as it is.
    void GetRequestedName(std::string& out) const;
    bool IsShowOtherRequested() const { return m_showOther != 0; }
    bool IsHouseInfoRequested() const { return m_houseInfoRequested != 0; }
    bool IsAlchemyRequested() const { return m_alchemyRequested != 0; }
    void ClearAlchemyRequest() { m_alchemyRequested = 0; }

    const std::string& GetNickname() const { return m_nickname; }
    int32_t            GetGender() const { return m_gender; }
    int32_t            GetBackgroundId() const { return m_backgroundId; }
    const std::string& GetBackgroundName() const { return m_backgroundName; }
    const TexFrame&    GetBackgroundFrame() const { return m_background; }
    const CPlayerInfo& GetShownPlayer() const { return *m_shownPlayer; }
    CPlayerInfo&       ShownPlayer() { return *m_shownPlayer; }
    CPlayerInfo&       CouplePlayer() { return *m_couplePlayer; }
    CMonsterBookPanel* GetTamingPanel() const { return m_tamingPanel.get(); }
    int32_t            GetLearningPoints() const { return m_learningPoints; }

    const std::vector<Emblem>& GetEmblems() const { return m_emblems; }
    // A star background's two fades (0: the fade out, 1: the glow); null where it has none.
    Ctl2D::CEftAlphaBlend* GetStarEffect(int32_t constellation, int32_t star, int which) const;
    const Ctl2D::EftAlphaBlendParams& GetStarEffectParams(int32_t constellation, int32_t star,
                                                          int which) const;
    // The name of the handler the last message ran, or "" when none matched.
    const char* GetLastHandler() const { return m_lastHandler; }
    // Every control name Create looked up, and the ones the layout lacked.
    const std::set<std::string>& GetLookedUpNames() const { return m_lookedUp; }
    const std::set<std::string>& GetMissingNames() const { return m_missing; }
    // --- nobles game ---
    const CRightsGame& GetRightsGame() const { return m_rightsGame; }
    // Shows the game page over the panel and asks for the game's state; before the panel is
    // built, it opens once it is.
    void OpenNoblesPage();
    // Seconds the torment and curse draws seed with; the wall clock when unset.
    void SetNoblesClock(std::function<int64_t()> seconds) { m_noblesSeconds = std::move(seconds); }

    // --- achievements ---
    // The achievement table ("Effort.txt" with what the viewed player has reached), keyed by
    // achievement key: category key / 20, level key % 20. The grid shows twelve cells from the
    // scroll position; six equip slots (1-6) show the worn icons; slot 7 means all are taken.
    static constexpr int32_t     ACHIEVEMENT_SLOTS     = 6;
    static constexpr int32_t ACHIEVEMENT_SLOT_FULL = 7;
    static constexpr int32_t     ACHIEVEMENT_CELLS     = 12;
    static constexpr size_t      ACHIEVEMENT_TEXT_MAX  = 83;  // bytes of a deadline text
    static constexpr const char* ACHIEVEMENT_TABLE     = "Effort.txt";
    struct AchievementEntry {
        std::string text;  // the deadline text the server sends
        int32_t     position   = -1;
        uint8_t     slot       = 0;  // 1-6 worn there, 0 not worn
        uint8_t     achieved   = 0;
        int32_t     iconCode   = -1;  // the dress item whose picture is the icon
        int32_t     fourth     = -1;
        int32_t     showLocked = 1;  // a missing one shows the locked icon, else nothing
    };
    using AchievementTable = std::map<int32_t, AchievementEntry>;
    struct AchievementSlot {
        int32_t key  = -1;
        int32_t slot = ACHIEVEMENT_SLOT_FULL;
    };
    // {key, deadline text, slot} of 54121; false (logged) for a body that does not hold it.
    struct AchievementRecord {
        int32_t     key = 0;
        std::string text;
        uint8_t     slot = 0;
    };
    static bool ReadAchievementList(CMsg& msg, std::vector<AchievementRecord>& out);
    // The table's lines; returns how many lines were read.
    static size_t      ParseAchievementTable(std::string_view text, AchievementTable& table);
    static std::string BuildAchievementTip(int32_t key, const std::string& deadline);

    void                    LoadAchievementTable();
    const AchievementTable& GetAchievements() const { return m_achievements; }
    int32_t                 GetSelectedEffortCell() const { return m_effortCell; }
    int32_t                 GetSelectedEffortSlot() const { return m_effortSlot; }
    AchievementSlot         FindFreeAchievementSlot() const;
    void                    RefreshAchievementPage();
    void                    OnEffortOk();
    // The picture last given to a grid or slot view ("" none yet).
    const std::string& GetEffortPicture(const std::string& control) const;

    // --- record and avatar views ---
    uint8_t             GetRecordReplies() const { return m_recordReplies; }
    const CPlayerInfo&  GetCouplePlayer() const { return *m_couplePlayer; }
    const RecordExtras& GetShownExtras() const { return m_shownExtras; }
    const RecordExtras& GetCoupleExtras() const { return m_coupleExtras; }
    // True while the profile shows the partner's record.
    bool IsProfileOnPartner() const { return m_profileOnPartner != 0; }
    // What the pet's skill gives, by its kind and level (GBK); empty when nothing applies.
    static std::string GetPetBonusText(const CAvatarInfo& pet);

    // The viewed player is the local player.
    bool IsLocalPlayerShown() const;
    // The player the radar, friend, blacklist and mail actions act on.
    std::string SelectedNickname() const;

    // The dispatch table: reply id and handler, ascending by id.
    using Handler = void (CPlayerInformationDlg::*)(CMsg& msg);
    struct Route {
        uint16_t    id;
        Handler     handler;
        const char* name;
    };
    static const std::vector<Route>& Routes();

    // Record fields take at most 16 bytes, cut on a whole GBK character.
    static std::string CutNickname(const std::string& nickname);

    // --- outfit ---
    // The bag that buys what the viewed player wears: its rows while it is open, the option ids
    // of the purchase last confirmed, and the discount in force (none before the first 5024).
    static constexpr size_t             OUTFIT_GROUPS = 3;  // rows on screen at a time
    const std::vector<CPlayerInfoPage>& GetOutfitRows() const { return m_outfitRows; }
    const std::vector<int32_t>&         GetOutfitChosenIds() const { return m_outfitChosenIds; }
    bool                                HasBagDiscount() const { return m_bagDiscountKnown != 0; }
    uint8_t                             GetBagDiscountPercent() const { return m_discount; }
    int32_t            GetBagDiscountThreshold() const { return m_discountThreshold; }
    const std::string& GetBagBulletin() const { return m_bulletin; }
    // --- frame: level labels ---
    // "Level:%d", an emblem picture for 191-195, "Level:S%d" from 196, "Level:???" for 0xFFFF.
    void               ShowLevel(int32_t level);
    void               ShowCoupleLevel(int32_t level);
    const std::string& GetLevelPicture(bool couple) const {
        return m_levelPictures[couple ? 1 : 0];
    }
    // --- collections: profile page, honours, puzzles, emblems, badges ---
    static constexpr int32_t HONOUR_CELLS   = HONOUR_ROWS * HONOUR_COLUMNS;
    static constexpr int32_t MEDALS         = 16;
    static constexpr int32_t EMBLEMS_IN_ALL = 50;
    // Fills the profile pages from one record: the shown player's or the partner's. Null: nothing.
    void ShowPlayerProfile(const CPlayerInfo* record);
    // The puzzle tab from a record's piece masks; the first tab with pieces is selected.
    void ShowPuzzles(const CPlayerInfo& record);
    // Opens the honour window: its detail reset, the shown player's slots and grid filled.
    void ShowHonourPage();
    // The picture the collection pages last gave a control ("" none).
    std::string GetPictureName(const std::string& control) const;
    uint16_t    GetMedalMask() const { return m_medalMask; }
    int32_t     GetSelectedHonour() const { return m_selectedHonour; }
    int32_t     GetHonourSlotCount() const { return m_honourSlots; }

private:
    friend class CPlayerInformationDlgTestAccess;

    // --- Create ---
    Ctl2D::CCtlEventSink* Find(const std::string& name);
    Ctl2D::CCtlEventSink* Findf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    Ctl2D::CCtlEventSink* Bind(const std::string& name,
                               void (CPlayerInformationDlg::*handler)(int32_t,
                                                                      Ctl2D::CCtlEventSink*,
                                                                      uint32_t));
    void                  CreateFrame();
    void                  CreatePromoter();
    void                  CreateExchange();
    void                  CreateStatistics();
    void                  CreateAchievements();
    void                  CreateMedals();
    void                  CreatePuzzles();
    void                  CreateAngel();
    void                  ShowAngelPictures();
    void                  CreateConstellation();
    void                  CreateNobles();
    void                  CreateHonourPage();

    // --- controls ---
    Ctl2D::CCtlEventSink* C(const std::string& name) const;
    void                  Show(const std::string& name, bool on);
    void                  Enable(const std::string& name, bool on);
    void                  SetText(const std::string& name, const std::string& utf8);
    void                  SetTip(Ctl2D::CCtlEventSink* control, const char* utf8);
    bool                  IsChecked(const std::string& name) const;
    void                  Box(const char* utf8);
    void                  BoxGbk(const std::string& gbk);
    // Asks the question; OK sends the held request.
    void Ask(const std::string& gbkText, CMsg request, int flag = 1);
    void OnAskAnswer(int32_t answer);
    void Send(const CMsg& msg, int flag);
    void SendName(uint16_t id, const std::string& name, int flag);

    // --- pages (clicks) ---
    using Click = void(int32_t, Ctl2D::CCtlEventSink*, uint32_t);
    Click OnRadarClick, OnOpenBillClick, OnOpenInviteClick, OnOpenInfoClick, OnWhisperClick,
        OnAddFriendClick, OnDelFriendClick, OnSendMailClick, OnAddEnemyClick, OnDelEnemyClick,
        OnConfirmClick, OnAccepterInfoMenu, OnFireAccepterMenu, OnSpInfoMenu, OnSpreaderClick,
        OnAccepterClick, OnPointChangeClick, OnSpreaderApplyClick, OnAccepterApplyClick,
        OnSpreaderApplyOkClick, OnSpreaderApplyCancelClick, OnPromoterWindowClose,
        OnAccepterApplyOkClick, OnAccepterApplyCancelClick, OnMyAccepterTab, OnSpreaderDetailTab,
        OnShowEnlistClick, OnEnlistClick, OnEnlistCancelClick, OnQuitSpreaderClick, OnMySpreaderTab,
        OnAccepterDetailTab, OnQuitAccepterClick, OnAccepterListSelect, OnPointKindNext,
        OnPointKindPrevious, OnPointStepNext, OnPointStepPrevious, OnPointChangeConfirm,
        OnPlayerTabClick, OnSkillTabClick, OnEffortTabClick, OnEffortEquipClick,
        OnEffortUnequipClick, OnFamilyEmblemTab, OnMedalTab, OnPuzzleMergeClick,
        OnAngelCertifyClick, OnCohabitInfoClick, OnAngelLoveClick, OnAngelLoveClose,
        OnAngelHelpClick, OnAngelHelpClose, OnMonsterBookClick, OnAlchemyBookClick,
        OnTrialAcceptClick, OnTrialClick, OnSummonClick, OnElfHelpClick, OnConstellationClose,
        OnConstellationTabClick, OnStarClick, OnXinziClick, OnXinziClose, OnXinziChangeClick,
        OnCaptureTabClick, OnRescueTabClick, OnNoblesClose, OnNoblesHelpClick, OnNoblesHelpClose,
        OnBuyConfuseClick, OnBuyRescueClick, OnBuyAttendantSlotClick, OnCurseClick, OnTormentClick,
        OnReleaseClick, OnUsePropsClick, OnNoblesBuyClick, OnCertificateClick, OnBangleClick,
        OnMeViewClick, OnCoupleViewClick;
    void HidePromoterWindows();
    void RefreshPromoterButtons();
    void RefreshPromoterLabels();
    void OnStarHover(Ctl2D::CCtlEventSink* sender, int32_t leaving);
    void OnEmblemScroll(Ctl2D::CCtlEventSink* sender, int32_t position);
    void ShowEmblems(size_t first);

    // --- replies ---
    void OnAddFriendAck(CMsg& msg);
    void OnDelFriendAck(CMsg& msg);
    void OnViewedPlayerInfo(CMsg& msg);
    void OnRadarAck(CMsg& msg);
    void OnAddEnemyAck(CMsg& msg);
    void OnDelEnemyAck(CMsg& msg);
    void OnBackgroundAck(CMsg& msg);
    void OnPuzzleMergeAck(CMsg& msg);
    void OnSpreaderApplyAck(CMsg& msg);
    void OnEnlistAck(CMsg& msg);
    void OnFireAccepterAck(CMsg& msg);
    void OnQuitSpreaderAck(CMsg& msg);
    void OnAccepterApplyAck(CMsg& msg);
    void OnQuitAccepterAck(CMsg& msg);
    void OnStudentList(CMsg& msg);
    void OnSpreaderInfoAck(CMsg& msg);
    void OnPointChangeAck(CMsg& msg);
    void OnPointQueryAck(CMsg& msg);
    void OnBagBuyAck(CMsg& msg);
    void OnEmblemListAck(CMsg& msg);
    void OnPartnerStatusAck(CMsg& msg);
    void OnAngelCertifyAck(CMsg& msg);
    void OnBadgeEquipAck(CMsg& msg);
    void OnAchievementList(CMsg& msg);
    void OnAchievementEquipped(CMsg& msg);
    void OnAchievementUnequipped(CMsg& msg);
    bool ReadAchievementSlotAnswer(CMsg& msg, int32_t& key, uint8_t& slot);
    void OnConstellationInfoAck(CMsg& msg);
    void OnTrialInfoAck(CMsg& msg);
    void OnTrialAcceptAck(CMsg& msg);
    void OnTrialPassAck(CMsg& msg);
    void OnStarLightAck(CMsg& msg);
    void OnSummonAck(CMsg& msg);
    void OnAngelLoveAck(CMsg& msg);
    // A reply whose body is shorter than its fields: logged, nothing changes.
    bool Short(const CMsg& msg) const;

    // --- outfit ---
    void  CreateOutfit();
    Click OnBuyOtherEquipedClick, OnShoppingBagClose, OnBagOkClick, OnPriceClick, OnOutfitSelect;
    void  OnBagDiscount(CMsg& msg);  // 5024
    void  FillOutfitRows(Ctl2D::CCtlEventSink* sender, int32_t position);
    void  UpdateOutfitTotals();
    void  OnOutfitSelectAll(Ctl2D::CCtlEventSink* sender, int32_t);
    void  OnOutfitPriceSelect(Ctl2D::CCtlEventSink* sender, int32_t index);
    // The group of a row control ("select%d", "price%d", "price_list%d"); OUTFIT_GROUPS if none.
    size_t  OutfitGroupOf(const char* prefix, const Ctl2D::CCtlEventSink* sender) const;
    int32_t OutfitFirstRow() const;
    // --- record and avatar views (methods) ---
    void  CreateRecordViews();
    void  ShowRecordTitle(const char* label, const CPlayerInfo& record, uint8_t countersPresent);
    void  ShowRecordName(const char* label, const CPlayerInfo& record);
    void  ShowShownCompanion();
    void  ShowSingleView(float y);
    void  ShowCoupleView();
    void  ShowPairView();
    void  ReadViewedRecord(PlayerRecord& record);
    void  ReadPartnerRecord(PlayerRecord& record);
    void  FillProfile(bool partner);
    static std::string PetTip(const CAvatarInfo& pet);
    Click OnShowPetClick, OnHidePetClick;

    // --- achievements (methods) ---
    Ctl2D::CCtlEventSink* EffortControl(const char* prefix, int32_t index) const;
    void                  ShowEffortPage(bool effort);
    void                  SetEffortPicture(const char* prefix, int32_t index, int32_t iconCode);
    void                  OnEffortCell(int32_t cell, bool doubleClick);
    void                  OnEffortSlot(int32_t slot);
    void                  OnEffortScroll(Ctl2D::CCtlEventSink* sender, int32_t position);
    void                  SendEquip(int32_t key, int32_t slot);
    // --- promoter ---
    enum class PointLabel { Spaced, Joined };  // "+500 经验" after the next type, else "+500经验"
    void RefreshPointLabels(PointLabel form);
    void ReevaluatePromoterButtons();
    void ClearPromoterName();
    // The exchange would carry experience past a level that waits for its task.
    static bool ExperienceCapped(int32_t gain);
    // A yes/no question: yes sends the held request; `afterAnswer` runs on either answer.
    void  AskYesNo(const std::string& gbkText, CMsg request, int flag,
                   std::function<void()> afterAnswer);
    Click OnTrialClaimClick, OnSummonHideClick, OnAngelSummonClick, OnTrialClose;

    // --- constellation ---
    // The record the page shows: the partner's under checkcouple, else the viewed player's.
    const CPlayerInfo& ConstellationRecord() const;
    bool               IsLocalRecord(const CPlayerInfo& record) const;
    void               ShowConstellation(const CPlayerInfo& record);
    void               ShowConstellationSign(const CPlayerInfo& record, int32_t sign);
    void               StopStarGlow(int32_t sign, int32_t star);
    void               StartStarGlow(int32_t sign, int32_t star);
    void               ShowTrialButtonsRefused();
    void               SendSummon(uint8_t value);

    struct ExchangeEntry {
        uint8_t     code;
        std::string text;
    };

    std::map<std::string, Ctl2D::CCtlEventSink*> m_controls;
    std::set<std::string>                        m_lookedUp;
    std::set<std::string>                        m_missing;
    std::array<std::vector<TexFrame>, 5>         m_levelEmblems;
    std::array<std::vector<TexFrame>, 2>         m_angelNames;  // women, men
    std::array<std::vector<TexFrame>, 16>        m_badgeEffects;

    int32_t                                     m_learningPoints = 0;
    std::array<ExchangeEntry, 4>                m_kinds;
    std::array<ExchangeEntry, 4>                m_costs;
    std::array<std::array<ExchangeEntry, 4>, 4> m_gains;
    uint8_t                                     m_pointKind = 0;
    uint8_t                                     m_pointStep = 0;

    std::string                        m_requestedName;  // the student the pop menu chose
    std::string                        m_nickname;       // the viewed player, whole
    int32_t                            m_gender             = 1;
    uint8_t                            m_showOther          = 0;
    uint8_t                            m_houseInfoRequested = 0;
    uint8_t                            m_alchemyRequested   = 0;
    std::unique_ptr<CMonsterBookPanel> m_tamingPanel;

    int32_t     m_backgroundId = -1;
    TexFrame    m_background{};
    std::string m_backgroundName;

    std::unique_ptr<CPlayerInfo>              m_shownPlayer;
    std::unique_ptr<CPlayerInfo>              m_couplePlayer;
    std::vector<std::unique_ptr<CAvatarInfo>> m_shownPets;
    std::vector<std::unique_ptr<CAvatarInfo>> m_couplePets;

    uint8_t     m_whisperRequested = 0;
    uint8_t     m_mailRequested    = 0;
    uint8_t     m_acceptBills = 0, m_acceptInvites = 0, m_showInfo = 0;
    uint8_t     m_petShown = 0;
    std::string m_age, m_city, m_im, m_constellation;
    std::string m_bulletin;
    uint8_t     m_discount          = 0;
    int32_t     m_discountThreshold = 0;

    std::vector<Emblem> m_emblems;

    // Slot 10 * constellation + star; the effects belong to their star backgrounds.
    std::array<std::array<Ctl2D::EftAlphaBlendParams, STAR_SLOT_COUNT>, 2> m_starFadeParams{};
    std::array<std::array<Ctl2D::CEftAlphaBlend*, STAR_SLOT_COUNT>, 2>     m_starFades{};

    CMsg    m_held;  // the request a question waits to send
    int     m_heldFlag           = 1;
    uint8_t m_heldValid          = 0;
    uint8_t m_puzzleIndex        = 255;
    uint8_t m_constellationIndex = 0;
    uint8_t m_star               = 0;
    int64_t m_openedAt      = 0;

    const char* m_lastHandler = "";

    // --- outfit ---
    std::vector<const CItemInfo*> m_outfitWorn;  // the catalogue records of the worn items
    std::vector<CPlayerInfoPage>  m_outfitRows;
    std::vector<int32_t>          m_outfitChosenIds;
    uint8_t                       m_bagDiscountKnown = 0;  // a 5024 arrived
    uint8_t m_outfitAwaitsCatalogue = 0;  // the open bag asked for the shop's catalogue
    // --- frame, friends, profile ---
    CPlayerInfo*   TargetedRecord() const;  // by checkme/checkcouple; null when neither is checked
    void           SendTargetName(uint16_t id);  // the name only when a record is targeted
    void           ShowLevelIn(const char* label, const char* emblem, size_t slot, int32_t level);
    static uint8_t AgeByte(const std::string& text);
    uint8_t        m_radarWaiting = 0;           // the panel's own radar search is out
    uint8_t        m_friendAddWaiting = 0;       // the panel's own friend request is out
    std::array<std::string, 2> m_levelPictures;  // the shown player's, the partner's
    // --- record and avatar views ---
    uint8_t      m_recordReplies = 0;  // 0 before the viewed record, 1 once the partner's is asked
    int32_t      m_shownPetIndex = -1;
    uint8_t      m_profileOnPartner = 0;
    RecordExtras m_shownExtras;
    RecordExtras m_coupleExtras;
    std::string  m_fifthText;

    // --- achievements ---
    AchievementTable                   m_achievements;
    int32_t                            m_effortFirst = 0;   // the scroll position
    int32_t                            m_effortCell  = -1;  // 1-12
    int32_t                            m_effortSlot  = -1;  // 1-6
    std::map<std::string, std::string> m_effortPictures;
    // --- promoter ---
    int32_t               m_yesterdayPoints = 0;
    int32_t               m_yesterdayHours  = 0;
    std::function<void()> m_afterYesNo;
    // --- collections: profile page, honours, puzzles, emblems, badges ---
    struct HonourCell {
        int32_t code  = 0;
        int32_t value = 0;
    };
    void ShowPicture(const std::string& control, const std::string& picture);
    void SetBar(const std::string& name, int32_t position);
    void SetBarText(const std::string& name, const std::string& gbk);
    void SetEditText(const std::string& name, const std::string& gbk);
    void SetChecked(const std::string& name, bool on);
    void ShowProfileValues(const CPlayerInfo& record, bool own);
    void ShowProgress(const CPlayerInfo& record);
    void ShowStarRows(const CPlayerInfo& record);
    void ShowRates(const CPlayerInfo& record);
    void ShowBackgrounds(const CPlayerInfo& record);
    void ShowMedals(const CPlayerInfo& record);
    void RefreshMedalTab(bool second);
    void SelectFirstPuzzle();
    void OnPuzzleAnswer(int32_t answer);
    void ClearHonourCells();
    void FillHonourCells();
    void ShowHonourDetail(int32_t code, int32_t mode);
    void OnHonourCellClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t);
    void OnHonourSlotClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t);
    void OnHonourEquipClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t);
    void OnHonourShowClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t);
    void OnHonourCloseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t);
    void OnHonourScroll(Ctl2D::CCtlEventSink* sender, int32_t position);
    void ClearHonourMarks();

    std::map<std::string, std::string>  m_pictureNames;
    uint8_t                             m_coupleBackPlaced = 0;
    uint8_t                             m_charBackShown    = 0;
    uint16_t                            m_medalMask        = 0;
    int32_t                             m_honourPage       = 0;
    int32_t                             m_honourCount      = 0;
    int32_t                             m_equippedCount    = 0;
    int32_t                             m_honourSlots      = 5;
    int32_t                             m_selectedHonour   = 0;
    std::array<HonourCell, 21>          m_honourCells{};
    std::array<HonourCell, EQUIP_SLOTS> m_slotCells{};
    CMsg                                m_puzzleRequest;
    // --- nobles game ---
    void  ShowNoblesState();
    void  ShowNoblesDetails();
    void  AskNobles(const std::string& gbkText, void (CPlayerInformationDlg::*yes)());
    int   DrawNoblesRand();
    void  SendBuyConfuse();
    void  SendBuyRescue();
    void  SendBuySlot();
    void  SendCurse();
    void  OnServantListScroll(Ctl2D::CCtlEventSink* sender, int32_t first);
    Click OnRescuePageBack, OnRescuePageNext;
    void  OnNoblesStateAck(CMsg& msg);
    void  OnNoblesUsersAck(CMsg& msg);
    void  OnNoblesRefreshAck(CMsg& msg);
    void  OnNoblesReply(CMsg& msg);

    CRightsGame              m_rightsGame;
    CRightsGameScreen        m_noblesScreen{m_rightsGame,
                                     [this](const std::string& name) { return C(name); }};
    std::function<int64_t()> m_noblesSeconds;
    uint8_t                  m_rescueListWanted  = 1;  // asked for once per panel
    uint8_t                  m_noblesOnCreate    = 0;  // opened before the panel was built
};

// What an owner does with its panel; each owning state calls it once a frame and acts on the
// answer. `whisperText` gets "[name] " when the answer says so.
enum class PlayerInfoAction {
    None,         // keep running it
    Whisper,      // put whisperText into the chat edit; the panel stays
    ShowOther,    // delete it and open one on `name`
    Alchemy,      // delete it, open the alchemy dialog
    Certificate,  // delete it, open the certificate dialog on the manager's target
    Bangle,       // delete it, open the bangle dialog on the manager's target
    Mail,         // delete it, open the mail dialog to `name`
    HouseInfo,    // delete it, open the shared-house information on `name`
    Delete,       // delete it
};
struct PlayerInfoRequest {
    PlayerInfoAction action = PlayerInfoAction::None;
    std::string      name;
};
// `readsShowOther`: only the community hall opens another player's panel from the student list.
PlayerInfoRequest ReadPlayerInfoRequests(CPlayerInformationDlg& dialog, bool readsShowOther);

// The gender an owner passes for a player: the known record's, else 1.
int32_t PlayerInfoGender(const std::string& nickname);
