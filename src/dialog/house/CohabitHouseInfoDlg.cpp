// The shared-house information dialog: the house reply (2081) with its pots and harvests, the
// two residents' records (2038) as a couple figure, the pages, the plant arrows and the
// dissolve and restore buttons.
//
// The one rule: a pot number, plant kind or stage from the reply indexes nothing until it is
// checked; a plant the tables cannot show is left out of the plant page.

#include "dialog/house/CohabitHouseInfoDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/house/HouseLabelText.h"
#include "dialog/playerinfo/PlayerRecordReader.h"
#include "gamedata/GameLinks.h"
#include "gamedata/house/PlantTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Compared with the current state's id in ShowBaseInfo; in any other state both the dissolve and
// the restore button stay hidden.
constexpr int32_t     HOUSE_STATE_ID        = 26;
// The value of m_house.m_value that matches no player in OnRestoreClick, even one whose own id is
// 65535.
constexpr int32_t     HOUSE_NO_REQUESTER    = 65535;
constexpr int32_t     HOUSE_COUPLE_VIEW     = 9;
constexpr int32_t     HOUSE_COUPLE_MOTION   = 142;
// PlantRowOfType may return a row at or past this count; GrowthNeeded and IsShowable both reject
// it before it can index the growth table.
constexpr int32_t     HOUSE_PLANT_ROWS      = 14;
// Bounds the entry count a reply may claim, not the number of pots; entries for pots out of range
// are skipped one by one.
constexpr int32_t     HOUSE_MAX_POT_ENTRIES = 64;
constexpr const char* HOUSE_PLANT_PACK      = "Datas\\scene\\Mapobj\\cohabitFirst\\Plant.bin";
constexpr const char* HOUSE_PLANT_MOTION    = "zhiwudaiji1.mot";

// The base growth a plant row needs to ripen, before the pot grade's rate.
constexpr int32_t HOUSE_GROWTH_NEEDED[HOUSE_PLANT_ROWS] = {1500, 3000, 800, 500, 800, 2500, 2000,
                                                           800,  0,    300, 800, 800, 650,  800};
// Must stay in ascending order, because BadgesFor stops at the first threshold the total does not
// reach.
constexpr int32_t HOUSE_BADGE_AT[CCohabitHouseInfoDlg::BADGES] = {
    10, 90, 270, 590, 1090, 1810, 2790, 4070, 5690, 7690, 10110, 12990};

// This and the next two tables are indexed by a reply value less one, after ShowBaseInfo has
// checked its range.
const char* const HOUSE_LEVEL_NAMES[3] = {"一般公寓", "别墅", "豪华套房"};
const char* const HOUSE_LEVEL_BONUS[3] = {"5%", "10%", "15%"};
const char* const HOUSE_ADDRESSES[4] = {"月光之城", "天使国度", "星光花苑", "彩虹岛"};
// In the order of a pot entry's needs flags: flag c set to 1 adds text c.
const char* const HOUSE_COMPLAINTS[4] = {"虫蚊叮咬", "不高兴", "需施肥", "需浇水"};

// Rows are found by kind, not by position, since the kinds have a gap between 12 and 17; stages[0]
// holds stage 1.
struct PlantMeshRow {
    uint8_t     kind;
    const char* stages[3];
};
// Grade-0 pots' meshes by plant kind and stage.
constexpr PlantMeshRow HOUSE_PLANT_MESHES[] = {
    {1, {"101004_hua01.msh", "101005_hua02.msh", "101007_hua04.msh"}},
    {2, {"101004_hua01.msh", "101019_hua16.msh", "101020_hua17.msh"}},
    {3, {"101004_hua01.msh", "101015_hua12.msh", "101006_hua03.msh"}},
    {4, {"101004_hua01.msh", "101017_hua14.msh", "101012_hua09.msh"}},
    {5, {"101004_hua01.msh", "101014_hua11.msh", "101008_hua05.msh"}},
    {6, {"101004_hua01.msh", "101016_hua13.msh", "101011_hua08.msh"}},
    {7, {"101004_hua01.msh", "101013_hua10.msh", "101009_hua06.msh"}},
    {8, {"101004_hua01.msh", "101018_hua15.msh", "101010_hua07.msh"}},
    {9, {"101004_hua01.msh", "101018_hua15.msh", "101010_hua07.msh"}},
    {10, {"101099_hua01.msh", "101100_hua02.msh", "101101_hua03.msh"}},
    {11, {"101004_hua01.msh", "101026_hua23.msh", "101027_hua24.msh"}},
    {12, {"101004_hua01.msh", "101024_hua21.msh", "101025_hua22.msh"}},
    {17, {"101004_hua01.msh", "101208_hua03.msh", "101209_hua04.msh"}},
    {18, {"101004_hua01.msh", "101212_hua07.msh", "101213_hua08.msh"}},
};

// The layout numbers its repeated controls from 1, so pot index 0 belongs to "Show1".
std::string InfoNumbered(const char* base, int32_t n) {
    return base + std::to_string(n);
}

// The pot grade's growth rate: grade 0 full, 1 three quarters, 2 half; anything else full.
int32_t PotRate(uint8_t grade) {
    // The result is a percentage; GrowthNeeded divides by 100 after multiplying.
    switch (grade) {
        case 1:
            return 75;
        case 2:
            return 50;
        default:
            return 100;
    }
}

}  // namespace

const char* CCohabitHouseInfoDlg::PlantMeshName(uint8_t kind, uint8_t stage) {
    // Keeps stage - 1 inside the three stages. Null is the answer for "no mesh", and IsShowable
    // relies on it to leave a plant out.
    if (stage < 1 || stage > 3) {
        return nullptr;
    }
    for (const PlantMeshRow& row : HOUSE_PLANT_MESHES) {
        if (row.kind == kind) {
            return row.stages[stage - 1];
        }
    }
    return nullptr;
}

int32_t CCohabitHouseInfoDlg::BadgesFor(int32_t harvests) {
    int32_t badges = 0;
    // The count is tested before the table is read, so a total past 12990 ends at 12 badges
    // without reading beyond the table. For example, 600 passes 10, 90, 270 and 590 and stops at
    // 1090, giving 4.
    while (badges < BADGES && harvests >= HOUSE_BADGE_AT[badges]) {
        ++badges;
    }
    return badges;
}

CCohabitHouseInfoDlg::CCohabitHouseInfoDlg() {
    // Without a local player record the name is empty, and the house request then carries that
    // empty name.
    const CPlayerInfo* const local = LocalPlayerRecord();
    Init(local != nullptr ? std::string(TextOf(local->nickname)) : std::string());
}

CCohabitHouseInfoDlg::CCohabitHouseInfoDlg(std::string masterName) {
    Init(std::move(masterName));
}

// Shared by both constructors; everything here must be ready before Create sends the first
// request.
void CCohabitHouseInfoDlg::Init(std::string masterName) {
    SetEffectFlags(true, true, true);
    // The cut name is used for the house request, the first record request and the "UserName2"
    // label, so all three agree.
    m_masterName = GbkTruncate(masterName, HOUSE_RESIDENT_NAME_MAX);
    // Read once at construction: a pot grade that changes while the dialog is open does not alter
    // the growth shown. Without room data, grade 0 gives the full 100.
    m_potRate    = PotRate(g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_potLevel : 0);
    // Both records exist from the start, so OnPlayerInfoAck and BuildFigures dereference them
    // without a null check.
    for (auto& resident : m_residents) {
        resident = std::make_unique<CPlayerInfo>();
    }
}

CCohabitHouseInfoDlg::~CCohabitHouseInfoDlg() {
    // Nothing is touched when the UI is gone or the dialog was not created. The figure view is
    // cleared first, while the layout that holds it is still open.
    if (UI() != nullptr && IsCreated()) {
        if (auto* const show = UI()->FindControlAs<Ctl2D::CCtlAvtShow>("AvatarShow")) {
            show->Clear();
        }
        CloseOwnDialogLayout();
    }
}

int32_t CCohabitHouseInfoDlg::GrowthNeeded(uint8_t kind) const {
    const std::optional<size_t> row = PlantRowOfType(kind);
    // A kind without a usable row needs 0, which ShowPlant draws as a full bar.
    if (!row || *row >= static_cast<size_t>(HOUSE_PLANT_ROWS)) {
        return 0;
    }
    // Multiplying first matters in integers, as 75 / 100 alone would be 0. A base of 1500 at rate
    // 75 gives 1125; 650 gives 487, the half dropped.
    return HOUSE_GROWTH_NEEDED[*row] * m_potRate / 100;
}

bool CCohabitHouseInfoDlg::IsShowable(const HousePot& pot) {
    const std::optional<size_t> row = PlantRowOfType(pot.kind);
    // The row is tested for a value before it is dereferenced. Both a growth row and a mesh for
    // this exact stage are needed, so a known kind with stage 0 is refused.
    return pot.kind != 0 && row && *row < static_cast<size_t>(HOUSE_PLANT_ROWS) &&
           PlantMeshName(pot.kind, pot.stage) != nullptr;
}

// --- building ---------------------------------------------------------------------------------

void CCohabitHouseInfoDlg::Create() {
    LoadUIPictures(PICTURES, "house information");
    // When the layout fails to load, no button is bound and no request is sent.
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindUIClick("confirm", [this] { Close(); });
    BindUIClick("Close", [this] { Close(); });
    SetCancelControl(FindUIControl("Close"));
    BindUIClick("disband", [this] { OnDisbandClick(); });
    BindUIClick("CHI_CancleDis", [this] { OnRestoreClick(); });
    BindUIClick("BaseInfo", [this] { OnBaseInfoClick(); });
    BindUIClick("PlantInfo", [this] { OnPlantInfoClick(); });
    BindUIClick("leftarrow", [this] { OnPrevPlant(); });
    BindUIClick("rightarrow", [this] { OnNextPlant(); });

    // Which of the two buttons applies is unknown until the house reply, so both start hidden and
    // ShowBaseInfo picks one.
    ShowEnableUIControl("disband", false);
    ShowEnableUIControl("CHI_CancleDis", false);
    ShowUIControl("HouseBase", true);
    ShowUIControl("HousePlantInfo", false);
    SetUIButtonPressed("BaseInfo", true);
    ShowEnableUIControl("BaseInfo", true);
    ShowEnableUIControl("PlantInfo", true);
    SetUIButtonPressed("BabyInfo", true);
    // No click is bound to this tab here, so it is disabled.
    EnableUIControl("BabyInfo", false);
    ShowUIControl("UserName1", true);
    ShowUIControl("UserName2", true);
    if (auto* const show = UI()->FindControlAs<Ctl2D::CCtlAvtShow>("AvatarShow")) {
        show->SetModelOffset(0.0f, -4.0f, 50.0f);
        show->Show(false);
    }
    // ShowPlant later reveals the current pot's view and keeps the other ones hidden.
    for (int32_t i = 1; i <= static_cast<int32_t>(HOUSE_POTS); ++i) {
        ShowUIControl(InfoNumbered("Show", i), false);
    }
    for (int32_t i = 1; i <= BADGES; ++i) {
        ShowUIControl(InfoNumbered("count", i), false);
    }
    for (int32_t i = 1; i <= 3; ++i) {
        ShowUIControl(InfoNumbered("InfoPic_", i), false);
    }
    // The reply starts the rest: OnHouseInfoAck fills the pages and asks for the first resident's
    // record, whose arrival asks for the second.
    CMsg request(MSG_COHABIT_HOUSE_INFO_REQUEST);
    request << m_masterName;
    GameSend(request, 1);
}

void CCohabitHouseInfoDlg::OnOpened() {
    // The figures cannot take part in the opening effects; they come once it has ended.
    if (m_basePage && m_received >= 2) {
        ShowUIControl("AvatarShow", true);
    }
}

void CCohabitHouseInfoDlg::OnTransition() {
    ShowUIControl("AvatarShow", false);
}

// --- messages ---------------------------------------------------------------------------------

void CCohabitHouseInfoDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_COHABIT_HOUSE_INFO:
            OnHouseInfoAck(*msg);
            break;
        case MSG_PLAYER_RECORD:
            OnPlayerInfoAck(*msg);
            break;
        default:
            break;
    }
}

void CCohabitHouseInfoDlg::OnHouseInfoAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    // A refused or unreadable reply changes nothing, so the dialog stays as Create left it.
    if (msg.IsBad() || result != 0) {
        return;
    }
    // The reply is read into locals and stored only once it has been read whole, so a bad one
    // cannot leave half-updated members. Starting from a copy keeps the present value of any field
    // the reader does not set.
    CHouseInfo house = m_house;
    if (!ReadHouseInfo2081(msg, house)) {
        return;
    }
    // Zeroed, so a pot the reply does not mention has kind 0 and is not showable.
    std::array<HousePot, HOUSE_POTS>                 pots{};
    std::array<std::vector<std::string>, HOUSE_POTS> complaints;
    int32_t                                          harvests = 0;
    int32_t                                          n        = 0;
    // A house id of 0 means no pots or harvest total are read; n stays 0 and the plant tab is
    // disabled below.
    if (house.m_houseId != 0) {
        msg.ReadData(&n, 4);
        // The count comes from the message, so it is checked against the limit and against the
        // bytes actually left before the loop reads any entry.
        if (msg.IsBad() || n < 0 || n > HOUSE_MAX_POT_ENTRIES ||
            static_cast<size_t>(n) > msg.GetRemaining() / HOUSE_POT_ENTRY_BYTES) {
            MRV_LOG_WARNING("house information: %d pot entries do not fit the reply; ignored", n);
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const HousePotEntry entry = ReadHousePotEntry(msg);
            // Pot numbers start at 1; 0 would index before the array. The entry has already been
            // read, so skipping it keeps the next one aligned.
            if (entry.pot < 1 || entry.pot > HOUSE_POTS) {
                continue;  // a pot the house does not have
            }
            // If a pot number occurs twice, the later entry's kind, stage and value replace the
            // earlier ones.
            HousePot& pot = pots[entry.pot - 1];
            pot.kind      = entry.kind;
            pot.stage     = entry.stage;
            pot.value     = entry.value;
            pot.SetNeeds(entry.needs);
            for (size_t c = 0; c < entry.needs.size(); ++c) {
                if (entry.needs[c] == 1) {
                    complaints[entry.pot - 1].push_back(Gbk(HOUSE_COMPLAINTS[c]));
                }
            }
        }
        msg.ReadData(&harvests, 4);
        if (msg.IsBad()) {
            MRV_LOG_WARNING("house information came short; ignored");
            return;
        }
    }
    // The members must be set before anything below, since LoadPlantModel, ShowPlant and
    // ShowBaseInfo read them rather than the locals.
    m_house      = std::move(house);
    m_pots       = pots;
    m_complaints = std::move(complaints);
    m_harvests   = harvests;
    // Counts the reply's entries, not the showable plants. If none can be shown, m_currentPot
    // keeps its value, at first NO_POT, with which ShowPlant and the arrows do nothing.
    EnableUIControl("PlantInfo", n != 0);

    const auto first = std::find_if(m_pots.begin(), m_pots.end(),
                                    [](const HousePot& pot) { return IsShowable(pot); });
    if (first != m_pots.end()) {
        m_currentPot = static_cast<uint8_t>(first - m_pots.begin());
        // Each showable pot's model is built once here, so the arrows need only switch which view
        // is visible.
        for (size_t p = 0; p < HOUSE_POTS; ++p) {
            if (IsShowable(m_pots[p])) {
                LoadPlantModel(p);
            }
        }
        ShowPlant();
    }
    ShowBaseInfo();
    const int32_t badges = m_house.m_houseId != 0 ? BadgesFor(m_harvests) : 0;
    for (int32_t i = 1; i <= BADGES; ++i) {
        ShowUIControl(InfoNumbered("count", i), i <= badges);
    }
    if (Ctl2D::CCtlEventSink* const tip = FindUIControl("planttip")) {
        char text[64];
        std::snprintf(text, sizeof text, "%d", m_harvests);
        tip->SetTipText(Gbk("收获植物总数：") + text);
    }
}

void CCohabitHouseInfoDlg::ShowBaseInfo() {
    // Compared with 1 to 3 before use, so a level outside that range hides all three pictures and
    // leaves the level and bonus labels empty.
    const uint8_t level = m_house.m_houseType;
    for (int32_t i = 1; i <= 3; ++i) {
        ShowUIControl(InfoNumbered("InfoPic_", i), m_basePage && i == level);
    }
    if (m_house.m_houseId != 0) {
        // Both are hidden first, so a repeated reply with a changed dissolve state cannot leave
        // the two buttons visible together.
        ShowEnableUIControl("disband", false);
        ShowEnableUIControl("CHI_CancleDis", false);
        ShowEnableUIControl(m_house.m_dissolveState != 0 ? "CHI_CancleDis" : "disband", true);
        SetUILabelText("UserName2", m_masterName);
        // A second house reply may arrive before any record does; the flag stops the master's
        // record from being asked for twice, which would fill both places with the same person.
        if (m_received == 0 && !m_askedFirst) {
            m_askedFirst = true;
            CMsg request(MSG_PARTNER_RECORD_REQUEST);
            request << m_masterName;
            GameSend(request, 0);
        }
        SetUILabelText("UserName1", m_house.m_residentName);
        const bool knownLevel = level >= 1 && level <= 3;
        SetUILabelText("RoomLv", knownLevel ? Gbk(HOUSE_LEVEL_NAMES[level - 1]) : std::string());
        SetUILabelText("Exp", knownLevel ? HOUSE_LEVEL_BONUS[level - 1] : std::string());
        const uint8_t at = m_house.m_district;
        SetUILabelText("Address",
                       at >= 1 && at <= 4 ? Gbk(HOUSE_ADDRESSES[at - 1]) : std::string());
        SetUILabelText("Time", m_house.m_dateText);
    }
    const bool inHouse = States() != nullptr && States()->GetCurrentId() == HOUSE_STATE_ID;
    // Has to come after the choice above, because it overrides it: outside the shared house
    // neither button is offered. A missing state host counts as outside.
    if (!inHouse) {
        ShowEnableUIControl("disband", false);
        ShowEnableUIControl("CHI_CancleDis", false);
    }
}

void CCohabitHouseInfoDlg::OnPlayerInfoAck(CMsg& msg) {
    // Also keeps m_received a valid index into the two residents.
    if (m_received >= 2) {
        return;  // both residents are in
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    PlayerRecord             record;
    const RecordRead         read =
        ReadPlayerRecord(msg, RecordReply::First,
                         local != nullptr ? TextOf(local->nickname) : std::string_view(), record);
    // Only a refusal closes the dialog. Other failed reads leave m_received as it was, so a later
    // good record can still take that place.
    if (read == RecordRead::Refused) {
        GameMessageBox(1, Gbk("读取用户信息失败"));
        Close();
        return;
    }
    if (read != RecordRead::Ok) {
        return;  // logged by the reader
    }
    *m_residents[m_received] = record.info;
    ++m_received;
    // The master's record is first and the other resident's second. The name used here is already
    // known, since the first record is asked for only after the house reply was stored.
    if (m_received == 1) {
        CMsg request(MSG_PARTNER_RECORD_REQUEST);
        request << m_house.m_residentName;
        GameSend(request, 1);
        return;
    }
    BuildFigures();
}

void CCohabitHouseInfoDlg::BuildFigures() {
    auto* const show = UI() != nullptr
                           ? UI()->FindControlAs<Ctl2D::CCtlAvtShow>("AvatarShow")
                           : nullptr;
    if (show == nullptr) {
        return;
    }
    // Clears these slots in the dialog's own copies of the records, before the figures are built
    // from them.
    for (auto& resident : m_residents) {
        for (const size_t slot : {8, 17, 18}) {
            resident->worn[slot] = 0;
        }
    }
    // The figures are built with the avatar pack current; the UI pack is restored before the null
    // check, so a failed build also leaves it current.
    SetCurrentPack("Datas\\Avatar.bin");
    std::unique_ptr<CAvatarModel> first(CreatePlayerAvatar(*m_residents[0], true, true, false));
    std::unique_ptr<CAvatarModel> second(CreatePlayerAvatar(*m_residents[1], true, true, false));
    SetCurrentPack("Datas\\UI.bin");
    // One figure alone is not shown; the unique_ptrs free whichever was built.
    if (first == nullptr || second == nullptr) {
        MRV_LOG_WARNING("the house information's residents could not be built");
        return;
    }
    // The view owns both figures from here.
    show->SetModelPairEx(first.release(), second.release(), HOUSE_COUPLE_VIEW,
                         m_residents[0]->gender, m_residents[1]->gender);
    show->SetMotion(HOUSE_COUPLE_MOTION, 1);
    // If the player has already turned to the plant page, the figures stay hidden until
    // OnBaseInfoClick shows them.
    show->Show(m_basePage);
}

// --- plants -----------------------------------------------------------------------------------

void CCohabitHouseInfoDlg::LoadPlantModel(size_t pot) {
    auto* const       view = UI() != nullptr
                                 ? UI()->FindControlAs<Ctl2D::CCtlAvtShow>(
                                 InfoNumbered("Show", static_cast<int32_t>(pot) + 1))
                                 : nullptr;
    const char* const mesh = PlantMeshName(m_pots[pot].kind, m_pots[pot].stage);
    if (view == nullptr || mesh == nullptr) {
        return;
    }
    // Mesh and motion must both be fetched while the plant pack is current; the UI pack is set
    // again before any early return.
    SetCurrentPack(HOUSE_PLANT_PACK);
    CAvatarModel* const    model = CreateFlowerModel(mesh);
    CMotionResource* const motion =
        g_pResourceMgr != nullptr ? g_pResourceMgr->GetMotion(HOUSE_PLANT_MOTION) : nullptr;
    ResetCurrentPack();
    SetCurrentPack("Datas\\UI.bin");
    if (model == nullptr) {
        MRV_LOG_WARNING("pot %zu: the plant %s could not be built", pot + 1, mesh);
        return;
    }
    view->SetModel(model, 1);  // the view owns it
    // Without the motion the plant is still shown, just not animated.
    if (motion != nullptr) {
        model->PlayMotion(motion, 1, 0, 0.0f, 0.0f, -1, -1);
    }
    // Young plants stand taller in the frame than a grown one.
    if (m_pots[pot].stage == 3) {
        view->SetModelOffset(0.0f, 10.0f, 0.0f);
    } else {
        view->SetModelOffset(0.0f, 27.5f, 0.0f);
    }
}

void CCohabitHouseInfoDlg::ShowPlant() {
    // NO_POT is 255, so this also covers the time before any plant was found.
    if (m_currentPot >= HOUSE_POTS) {
        return;
    }
    const HousePot& pot = m_pots[m_currentPot];
    SetUILabelText("PlantName", HousePlantName(pot.kind));
    SetUILabelText("PlantInfoLabel", HousePlantDescription(pot.kind));
    SetUILabelText("Income", HousePlantProduct(pot.kind));
    for (int32_t i = 1; i <= static_cast<int32_t>(HOUSE_POTS); ++i) {
        ShowUIControl(InfoNumbered("Show", i), i == m_currentPot + 1);
    }
    // A plant that needs no growth (the beginner's tree) shows a full bar.
    const int32_t need = GrowthNeeded(pot.kind);
    // The reply's value is unchecked until here. With a need of 250, a value of 300 reads
    // "250/250" and -5 reads "0/250".
    const int32_t grow = std::clamp(pot.value, 0, need);
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(FindUIControl("progressbar"))) {
        if (need <= 0) {
            bar->SetRange(0, 1);
            bar->SetPos(1);
        } else {
            // The bar runs from 2, so a growth of 0 is drawn at 2 while the text still says 0. The
            // max keeps clamp's upper bound from falling below its lower one when the need is 1.
            bar->SetRange(2, need);
            bar->SetPos(std::clamp(grow, 2, std::max(need, 2)));
        }
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", grow, need);
        bar->SetText(text);
    }
}

void CCohabitHouseInfoDlg::StepPlant(int32_t step) {
    if (m_currentPot >= HOUSE_POTS) {
        return;
    }
    // At most one turn around the six pots: with none left to show the pot stays.
    int32_t at = m_currentPot;
    for (size_t tried = 0; tried < HOUSE_POTS; ++tried) {
        // Adding the pot count before the remainder keeps it from going negative: from pot 0, step
        // -1 gives (0 - 1 + 6) % 6 = 5. From pot 5, step 1 gives 0.
        at = (at + step + static_cast<int32_t>(HOUSE_POTS)) % static_cast<int32_t>(HOUSE_POTS);
        if (IsShowable(m_pots[at])) {
            m_currentPot = static_cast<uint8_t>(at);
            break;
        }
    }
    ShowPlant();
}

void CCohabitHouseInfoDlg::OnPrevPlant() {
    StepPlant(-1);
}

void CCohabitHouseInfoDlg::OnNextPlant() {
    StepPlant(1);
}

// --- pages and requests -----------------------------------------------------------------------

void CCohabitHouseInfoDlg::OnBaseInfoClick() {
    // ShowBaseInfo, BuildFigures and OnOpened also read this flag, so replies arriving later
    // respect the chosen page.
    m_basePage          = true;
    const uint8_t level = m_house.m_houseType;
    for (int32_t i = 1; i <= 3; ++i) {
        ShowUIControl(InfoNumbered("InfoPic_", i), i == level);
    }
    SetUIButtonPressed("BaseInfo", true);
    SetUIButtonPressed("PlantInfo", false);
    ShowUIControl("HouseBase", true);
    ShowUIControl("HousePlantInfo", false);
    ShowUIControl("AvatarShow", true);
}

void CCohabitHouseInfoDlg::OnPlantInfoClick() {
    m_basePage = false;
    for (int32_t i = 1; i <= 3; ++i) {
        ShowUIControl(InfoNumbered("InfoPic_", i), false);
    }
    SetUIButtonPressed("PlantInfo", true);
    SetUIButtonPressed("BaseInfo", false);
    ShowUIControl("HouseBase", false);
    ShowUIControl("HousePlantInfo", true);
    ShowUIControl("AvatarShow", false);
}

void CCohabitHouseInfoDlg::OnDisbandClick() {
    // Nothing is sent from here: the flag is set before closing so that the owner finds it when it
    // reads IsDissolveRequested.
    m_dissolveRequested = 1;
    Close();
}

void CCohabitHouseInfoDlg::OnRestoreClick() {
    // Without a player manager the id is -1.
    const int32_t own = g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetPlayerId() : -1;
    // m_value is matched against the local player's id: only the one who asked for the dissolution
    // may take it back. Anyone else gets the message below and the dialog stays open.
    if (m_house.m_value == own && m_house.m_value != HOUSE_NO_REQUESTER) {
        m_restoreRequested = 1;
        Close();
        return;
    }
    GameMessageBox(1, Gbk("对不起，只有提出解散要求的玩家才能恢复爱的小屋"));
}

// --- controls ---------------------------------------------------------------------------------
