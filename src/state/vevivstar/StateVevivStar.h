#pragma once

// The star agency (state 27): a 3D shop front that grows with the company level, the agency
// panel with the company figures and ten star rows, the bar of dialog buttons and the friend bar
// from which the player visits friends' agencies. The agency's lasting data live in the company
// store and the star data, so that re-entering the state (the only way to switch between the own
// agency and a friend's) keeps them.
//
// The one rule: a reply is read whole before anything changes, then applied by the state, then
// handed to the one open dialog, rewound. The switch to another state is asked for once, after
// the fade.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog/agency/CustomerKinds.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarTables.h"
#include "state/IState.h"
#include "state/vevivstar/AgencyCustomers.h"

class CMsg;
class CDialogBase;
class CRoomAvatar;
class CAvatarModel;
class CCamera;
class CLightNode;
class CStageScene;
class CPlayerInfo;
struct CStarCompanyInfo;
struct CVevivStarInfo;
namespace Ctl2D {
class CEftAlphaBlend;
class CEftTransform;
class CCtlEventSink;
class CCtlLabel;
class CCtlStatic;
}  // namespace Ctl2D

constexpr int32_t STATE_VEVIV_STAR_ID = 27;

// A customer slot: the figure, its kind and its walk from the street to the counter and out.
struct CAgencyCustomer {
    std::unique_ptr<CRoomAvatar> figure;
    int32_t                      kindKey         = -1;
    int32_t                      kind            = 0;
    int32_t                      value1          = -1;  // 63057's two values, kept as they came
    int32_t                      value2          = 0;
    uint8_t                      opened          = 0;
    uint8_t                      happy           = 0;
    uint8_t                      given           = 0;  // satisfaction given this visit
    uint8_t                      arrived         = 0;  // at the counter
    uint8_t                      pastDoor        = 0;
    uint8_t                      walkIn          = 0;  // the walk to the counter has begun
    uint8_t                      walkOutPending  = 0;
    uint8_t                      toDoor          = 0;  // the segment ends at a door
    uint8_t                      moodHidden      = 0;  // deep in the shop
    std::array<uint8_t, 4>       bought{};             // by product kind 1..3, this visit
    float                        facing         = 0;
    uint32_t                     segmentStartMs = 0;
    agency::ShopPoint            position;
    agency::ShopPoint            segmentStart{100, 0, -100};
    agency::ShopPoint            segmentEnd{100, 0, -100};
    Ctl2D::CCtlStatic*           labels          = nullptr;  // under the state's layer
    Ctl2D::CCtlLabel*            bubble          = nullptr;
    Ctl2D::CCtlStatic*           satisfactionWin = nullptr;
    Ctl2D::CCtlLabel*            satisfactionPic = nullptr;
    // The picture's hold, rise and fade, owned by the satisfaction window.
    std::array<Ctl2D::CEftTransform*, 2> satisfactionMoves{};
    Ctl2D::CEftAlphaBlend*               satisfactionFade = nullptr;
};

class CStateVevivStar : public IState {
public:
    static constexpr int32_t STAR_ROWS        = 10;
    static constexpr int32_t FRIEND_SLOTS     = 7;
    static constexpr int32_t STREET_FIGURES   = 4;
    static constexpr int32_t CUSTOMER_SLOTS   = 8;
    static constexpr int32_t TIMER_GROUPS     = 8;
    static constexpr int32_t STATUS_REFRESH_S = 300;

    CStateVevivStar();
    ~CStateVevivStar() override;

    void LoadPics() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override {}
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // For tests: how a figure's model is made (the dressed star or player model otherwise).
    void SetModelMaker(std::function<CAvatarModel*(const CPlayerInfo&)> maker) {
        m_modelMaker = std::move(maker);
    }

    // What the agency dialogs read.
    const std::vector<CCompanyLevelRow>& GetCompanyRows() const { return m_companyRows; }
    const StarTechGroups&                GetTechGroups() const { return m_techGroups; }
    int32_t                              GetLastListSize() const { return m_lastListSize; }
    int32_t                              GetFilledRows() const { return m_filledRows; }
    bool StockRowsMissing() const { return m_lastListSize > m_filledRows; }

    // The one open dialog; a new one frees the old first.
    CDialogBase* GetDialog() const { return m_dialog.get(); }
    void         OpenDialog(std::unique_ptr<CDialogBase> dialog);
    void         OpenRecordDialog();  // Record_btn, RecordUp_btn

    // What tests and the walk read.
    int32_t            GetNextState() const { return m_nextState; }
    bool               IsLeaving() const { return m_leaving != 0; }
    bool               IsVisiting() const { return m_visiting != 0; }
    bool               IsOwnAgency() const;
    const CStageScene* GetScene() const { return m_scene.get(); }
    int32_t            GetSceneId() const { return m_sceneId; }
    CRoomAvatar*       GetStreetFigure(int32_t i) const;
    int32_t            GetStreetFigureCount() const;
    const CPlayerInfo* GetStreetRecord(int32_t i) const {
        return i >= 0 && i < STREET_FIGURES ? m_streetRecords[static_cast<size_t>(i)].get()
                                            : nullptr;
    }
    int32_t GetCustomerCount() const { return m_customerCount; }
    float   GetCustomerSpeed() const { return m_customerSpeed; }
    int32_t GetPendingStar() const { return m_pendingStar; }
    int32_t GetFriendPageCount() const { return m_pageCount; }
    const std::map<int32_t, CAgencyCustomerKind>& GetCustomerKinds() const {
        return m_customerKinds;
    }
    CAgencyCustomer&   GetCustomer(int32_t slot) { return m_customers[static_cast<size_t>(slot)]; }
    const CPlayerInfo* GetFriendRecord(int32_t slot) const;

    // --- leaving (the state's file) ---
    void LeaveForHall();     // Close_btn
    void LeaveForOwn();      // Back_btn
    void LeaveForUpgrade();  // Up_btn
    void LeaveForMall();     // Shop_btn

    // --- panel and actions (topic file _Panel) ---
    void OnProduce(int32_t row);  // Produce_%d
    void OnHarvestAnswer(int32_t answer);
    void OnForcedHarvestAnswer(int32_t answer);
    void OnFriendButton();  // Friend_btn
    void OnPrevPage();
    void OnNextPage();
    void OnVisit(int32_t slot);  // FriendCheck_%d
    void OnHelpLeft();
    void OnHelpRight();
    void OnHelpStudy();
    void PlayPopup(int32_t effect);  // 0 the customer's, 1 the help's
    void ShowSaleIncome(int32_t income);
    void OnShopPick(int32_t x, int32_t y);

    // --- figures and the friend bar (topic file _Figures) ---
    void BuildStreetStars();
    void MakeCustomerFigure(int32_t kindKey, int32_t slot, int32_t kind);
    void PlaceCustomerLabels();
    void OnCustomerClicked(const CAvatarModel* model);
    void OnBuySatisfactionAnswer(int32_t answer);
    void RebuildFriendBar();
    void UpdateFriendPageLabel();

    // --- the shop's customers (topic file _Customers) ---
    void CustomerCountRule();  // from the company's popularity
    void DrawCustomerKind(int32_t slot);
    bool CustomerBuys(int32_t slot);
    void WalkCustomer(int32_t slot, bool own);
    void MoveCustomers();

private:
    // --- frame and life (the state's file, _Frame) ---
    void BindControls();
    void BuildShopScene();
    void ReleaseScene();
    void OpenTimerGroups();
    void OnTimerExpired(int32_t group, const CCountdownKey& key);
    void StartLeave(int32_t next, bool emptyBox);
    void CarryOutLeave();
    void StepCompanyFigures();
    void StepEmptyRows();
    void StepStarFigures();

    // --- messages (topic file _Messages) ---
    void OnFriendList(CMsg& msg);          // 2032
    void OnOwnCompany(CMsg& msg);          // 63002
    void OnAcademyList(CMsg& msg);         // 63022
    void OnHelpStudyResult(CMsg& msg);     // 63026
    void OnStudyPush(CMsg& msg);           // 63028
    void OnResearchList(CMsg& msg);        // 63030
    void OnResearchSpeedUp(CMsg& msg);     // 63034
    void OnStockList(CMsg& msg);           // 63036
    void OnProductionList(CMsg& msg);      // 63038
    void OnStudyFinished(CMsg& msg);       // 63044
    void OnProductionFinished(CMsg& msg);  // 63046
    void OnHarvestResult(CMsg& msg);       // 63048
    void OnForcedHarvest(CMsg& msg);       // 63050
    void OnProductionStarted(CMsg& msg);   // 63053
    void OnCustomerKinds(CMsg& msg);       // 63055
    void OnNewCustomer(CMsg& msg);         // 63057
    void OnShopStatus(CMsg& msg);          // 63059
    void OnFacilityLevels(CMsg& msg);      // 63061
    void OnUpgradeResult(CMsg& msg);       // 63063
    void OnResearchFinished(CMsg& msg);    // 63065
    void OnFriendCompanies(CMsg& msg);     // 63067
    void OnFacilityCheck(CMsg& msg);       // 63071
    void OnCompanyStars(CMsg& msg);        // 63073
    void OnStreetResult(CMsg& msg);        // 63077
    void OnProductionSpeedUp(CMsg& msg);   // 63089
    void OnSatisfaction(CMsg& msg);        // 63090
    void OnSatisfactionBought(CMsg& msg);  // 63093
    void FinishResearch();
    void NotifyDialog(uint16_t id, const int32_t* value);
    void GiveNewKinds(int32_t slots, bool withKind);  // a drawn kind for each of the first slots

    // --- panel (topic file _Panel) ---
    void    EnterAgency();
    void    RefreshCompanyLabels();
    void    ApplyStockRows(const std::vector<std::array<int32_t, 4>>& rows, bool countFilled);
    void    FillStarRow(int32_t row, const CVevivStarInfo& star);
    void    ShowRowEmpty(int32_t row);
    void    RefreshHarvestButtons();
    void    HideHarvestButton(int32_t starId);
    void    SendHarvest(int32_t starId, bool withStatus);
    int32_t StockCapacity() const;
    void    ShowFriendPage();
    void    TurnPage(int32_t page);
    void    ShowHelpStar(const CVevivStarInfo* star);
    void    RefreshHelpStudy();
    void    MoveHelpOn(int32_t studyingBefore);

    // --- figures (topic file _Figures) ---
    void ReleaseStreetStars();
    void ReleaseCustomers();
    void FillFriendSlot(const CPlayerInfo& record, int32_t slot, int32_t index, bool checkEnabled);
    void GiveSatisfaction(CAgencyCustomer& customer);
    CAvatarModel* MakeModel(const CPlayerInfo& record, bool star);

    std::function<CAvatarModel*(const CPlayerInfo&)> m_modelMaker;

    std::array<CAgencyCustomer, CUSTOMER_SLOTS> m_customers;
    std::unique_ptr<CStageScene>                m_scene;
    int32_t                                     m_sceneId = 0;
    std::unique_ptr<CLightNode>                 m_light;
    std::unique_ptr<CCamera>                    m_camera;
    std::vector<CCompanyLevelRow>               m_companyRows;
    std::map<int32_t, CAgencyCustomerKind>      m_customerKinds;
    StarTechGroups                              m_techGroups;

    int32_t m_nextState    = -1;
    uint8_t m_leaving      = 0;
    uint8_t m_toBackground = 0;
    uint8_t m_visiting     = 0;
    uint8_t m_newCustomer  = 0;
    uint8_t m_exited       = 0;
    uint8_t m_switchAsked  = 0;

    // Street stars: the star's id (records may go with 63004) and the figure's own record.
    std::array<int32_t, STREET_FIGURES>                      m_streetIds{};
    std::array<std::unique_ptr<CPlayerInfo>, STREET_FIGURES> m_streetRecords;
    std::array<std::unique_ptr<CRoomAvatar>, STREET_FIGURES> m_streetFigures;

    std::unique_ptr<CDialogBase> m_dialog;

    int32_t m_lastListSize  = 0;
    int32_t m_currentRow    = 0;
    int32_t m_filledRows    = 0;
    int32_t m_customerCount = 1;
    float   m_customerSpeed = 1.0f;

    // The friend bar dresses copies: the shared known-player records stay as they are.
    std::vector<std::string>                               m_friendsShown;  // nicknames
    std::array<std::unique_ptr<CPlayerInfo>, FRIEND_SLOTS> m_friendRecords;
    int32_t                                                m_friendPage  = 0;
    int32_t                                                m_pageCount   = 0;
    int32_t                                                m_friendCount = 0;
    int32_t                                                m_pendingStar = 0;

    // A box's answer reaches the state only while it lives.
    std::shared_ptr<CStateVevivStar* const> m_alive =
        std::make_shared<CStateVevivStar* const>(this);
};
