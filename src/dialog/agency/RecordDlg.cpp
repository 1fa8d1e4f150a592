// The star record card. Item requests are built by the star data, which also reads their
// replies; this dialog refreshes after them. Star names reach the boxes as values only.

#include "dialog/agency/RecordDlg.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/agency/AgencyDialogs.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarTables.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

constexpr const char* RECORD_LAYOUT       = "VevivStarDialog\\RecordDlg\\RecordDlg.xml";
// BuildAvatar writes this into each worn entry first, so a slot it does not fill afterwards
// carries this marker and not an item code.
constexpr int32_t     RECORD_EMPTY_SLOT   = 0x7FFFFFFF;
constexpr int32_t     RECORD_FACE         = 900001;
constexpr int32_t     RECORD_MALE_HANDS   = 900005;
constexpr int32_t     RECORD_FEMALE_HANDS = 900011;
constexpr uint8_t     RECORD_MALE_BODY    = 110;
constexpr uint8_t     RECORD_FEMALE_BODY  = 90;
// Worn kinds 0..3 dress these record slots.
constexpr size_t RECORD_KIND_SLOT[CRecordDlg::DRESS_SLOTS] = {1, 2, 3, 5};

// FillWorn indexes this array with the worn kind, so the first four names must stay in the order
// of kinds 0 to 3. The other five views are only cleared.
constexpr const char* RECORD_PART_VIEWS[] = {
    "Avt_RecordHead",  "Avt_RecordJacket",   "Avt_RecordPants",
    "Avt_RecordShoes", "Avt_RecordBrow",     "Avt_RecordGlass",
    "Avt_RecordWing",  "Avt_RecordNecklace", "Avt_RecordHand"};

// Ties a filter kind to its tab button. The kind goes unchanged to GetStarItemsByWorn when the tab
// is clicked.
struct RecordTab {
    int32_t     kind;
    const char* name;
};
// CreateLayout binds from this table, and RefreshRecord and OnKindTab set the check marks from it,
// so a tab added here is wired and ticked without further code.
constexpr RecordTab RECORD_TABS[] = {
    {CVevivStarData::ANY_KIND, "Btn_RecordLabelAll"},
    {0, "Btn_RecordLabelTouBu"},
    {1, "Btn_RecordLabelShangZhuang"},
    {2, "Btn_RecordLabelXiaZhuang"},
    {3, "Btn_RecordLabelXieZi"},
    {4, "Btn_RecordLabelShouBu"},
    {5, "Btn_RecordLabelBiaoQing"},
    {6, "Btn_RecordLabelYanJing"},
    {7, "Btn_RecordLabelChiBang"},
    {8, "Btn_RecordLabelXiangLian"},
};

// A result of 0 means success in the replies read here, and 0 is also the starting value, so a
// caller has to test IsBad before it acts on the number.
int32_t RecordReadInt(CMsg& msg) {
    uint32_t value = 0;
    MsgReadDword(msg, value);
    return static_cast<int32_t>(value);
}

float RecordReadFloat(CMsg& msg) {
    float value = 0;
    msg.ReadData(&value, sizeof value);
    return value;
}

// Hooks a click action to a named control. Other command codes are dropped, and a name the layout
// lacks is passed over without a word. The action lives inside the control's event, so what it
// captures must last as long as the control can be clicked.
void RecordBind(const std::string& name, std::function<void()> action) {
    if (Ctl2D::CCtlEventSink* const control = layerctl::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [action = std::move(action)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    action();
                }
            }));
    }
}

// Rounds to one decimal: 12.34 gives "12.3" and 9.96 gives "10.0". A huge float can print up to 39
// digits before the point, and snprintf then cuts the text at 31 characters.
std::string RecordOneDecimal(float value) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// A colour of 0 leaves the label's colour as it is, so 0 itself cannot be set through here.
void RecordLabel(const std::string& name, const std::string& gbk, uint32_t colour = 0) {
    if (auto* const label = layerctl::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk);
        if (colour != 0) {
            label->SetTextColour(colour);
        }
    }
}

// The item's name, then the days it has left.
std::string RecordItemTip(const CVevivStarItem& item) {
    return GetStarItemName(item.code) + Gbk("\n剩余天数:") + std::to_string(item.days);
}

void RecordClearView(const std::string& name) {
    if (auto* const view = layerctl::Find<Ctl2D::CCtlAvtShow>(name)) {
        view->Clear();
    }
}

// The nickname is the key under which the star data keeps the player's stars. Without a player
// record the key is empty.
std::string RecordOwner() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

// A box whose text carries one star name, as a value.
void RecordBoxWithName(std::string_view before, const std::string& gbkName,
                       std::string_view after) {
    // Only the literals on either side pass through Gbk. The name is already in that encoding and
    // converting it again would garble it.
    ShowAgencyNotice(Gbk(std::string(before)) + gbkName + Gbk(std::string(after)));
}

}  // namespace

// Reads the fields in the order they are sent. On false, out may be partly filled, so the caller
// must drop it.
bool ReadStarLevelUp(CMsg& msg, CStarLevelUpReply& out) {
    out        = {};
    out.result = RecordReadInt(msg);
    // The result alone cannot decide this: a reply without one may also read as 0, and the fields
    // after it would then be taken from nothing.
    if (!msg.IsBad() && out.result == 0) {
        char name[CVevivStarInfo::NAME_BYTES] = {};
        msg >> name;  // cut on a whole character
        out.name    = name;
        out.level   = RecordReadInt(msg);
        out.singing = RecordReadFloat(msg);
        out.acting  = RecordReadFloat(msg);
        out.dance   = RecordReadFloat(msg);
    }
    // One test covers both a missing result and a cut among the later fields.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star level-up (63083): cut short; ignored");
        return false;
    }
    return true;
}

// Rounds up by adding seven before dividing by eight: 8 items give 15 / 8 = 1 page, 9 items give
// 16 / 8 = 2. An empty bag gives 7 / 8 = 0, which the max lifts to 1, so the page label reads "1 /
// 1".
int32_t StarBagPageCount(size_t items) {
    const size_t pages = (items + CRecordDlg::BAG_SLOTS - 1) / CRecordDlg::BAG_SLOTS;
    return static_cast<int32_t>(std::max<size_t>(pages, 1));
}

CRecordDlg::CRecordDlg() = default;

CRecordDlg::~CRecordDlg() {
    CloseOwnAgencyBox(m_box);  // its answer must not reach a dialog that is gone
}

void CRecordDlg::RegisterHandlers() {
    SetAgencyDialogEffects(*this);
}

void CRecordDlg::CreateLayout() {
    // The pack is a global setting. It is reset right after the load and before the result is
    // tested, so a failed load does not leave it selected either.
    SetCurrentPack("Datas\\UI.bin");
    const bool loaded = LoadFeatureDialog(*this, RECORD_LAYOUT);
    ResetCurrentPack();
    if (!loaded) {
        return;
    }
    // The view values have to be loaded before GetAvatarView hands them out just below.
    if (g_pVevivStarData != nullptr) {
        LoadAvatarViewValues(*g_pVevivStarData);
    }
    if (auto* const view = layerctl::Find<Ctl2D::CCtlAvtShow>("Avt_RecordVevivStar")) {
        // The first three numbers are the model's offset, the fourth its scale. Without star data
        // the default framing stands in.
        const std::array<float, 4> framing = g_pVevivStarData != nullptr
                                                 ? g_pVevivStarData->GetAvatarView()
                                                 : CVevivStarData::DEFAULT_AVATAR_VIEW;
        view->SetModelOffset(framing[0], framing[1], framing[2]);
        view->rootScale = framing[3];
    }
    // Each button's action keeps its own copy of the slot number. A reference to the loop variable
    // would dangle once the loop ends.
    for (int32_t slot = 0; slot < BAG_SLOTS; ++slot) {
        RecordBind(layerctl::Named("Btn_RecordXuanZhong_%d", slot),
                   [this, slot] { OnBagItemClick(slot); });
    }
    layerctl::Show("Btn_RecordShow", false);
    layerctl::Show("Btn_RecordUnShow", false);
    for (int32_t slot = 0; slot < DRESS_SLOTS; ++slot) {
        RecordBind(layerctl::Named("Btn_RecordDress_%d", slot),
                   [this, slot] { OnDressClick(slot); });
        // Until FillWorn stores an item's full kind, a slot's kind is simply its own number.
        m_dressKinds[static_cast<size_t>(slot)] = slot;
    }
    for (const RecordTab& tab : RECORD_TABS) {
        RecordBind(tab.name, [this, kind = tab.kind] { OnKindTab(kind); });
    }
    RecordBind("Btn_RecordClose", [this] { OnClose(); });
    SetCancelControl(layerctl::Find("Btn_RecordClose"));
    RecordBind("Btn_RecordPre", [this] { OnStarPage(-1); });
    RecordBind("Btn_RecordNext", [this] { OnStarPage(1); });
    RecordBind("Btn_RecordPageLeft", [this] { OnBagPage(-1); });
    RecordBind("Btn_RecordPageRight", [this] { OnBagPage(1); });
    RecordBind("Btn_RecordUpgrade", [this] { OnUpgrade(); });
    RecordBind("Btn_RecordJieYue", [this] { OnRelease(); });
    // These must be set before RefreshRecord, which picks the star to show by m_starIndex.
    m_starIndex    = 0;
    m_bagPage      = 0;
    m_bagPageCount = 0;
    RefreshRecord();
}

// The item replies follow one pattern: the star data takes the reply first, then the card is drawn
// again. Drawn the other way round, the card would show the state before the change. The null test
// here also covers the two reply handlers, which dereference the message at once.
void CRecordDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_STAR_LIST:  // the player data has read it
            RefreshRecord();
            break;
        case MSG_STAR_WEAR_ITEM_RESULT:
            if (g_pVevivStarData != nullptr) {
                g_pVevivStarData->OnWearItemAck(*msg);
            }
            RefreshRecord();
            break;
        case MSG_STAR_TAKE_OFF_ITEM_RESULT:
            if (g_pVevivStarData != nullptr) {
                g_pVevivStarData->OnTakeOffItemAck(*msg);
            }
            RefreshRecord();
            break;
        case MSG_STAR_ITEM_BUY_RESULT:
            if (g_pVevivStarData != nullptr) {
                g_pVevivStarData->OnBuyStarItemAck(*msg);
            }
            RefreshRecord();
            break;
        case MSG_AGENCY_RELEASE_STAR_RESULT:
            OnReleaseStarAck(msg);
            // The stock is asked for again after any release reply, including one that reports a
            // failure or is cut short.
            GameSend(CMsg(MSG_AGENCY_STOCK_REQUEST), 1);
            break;
        case MSG_AGENCY_STAR_LEVEL_UP_RESULT:
            OnStarLevelUpAck(msg);
            break;
        default:
            break;
    }
}

// Looks the star up on every call instead of keeping a pointer, since a new star list or a release
// can change what stands at the index. A non-null answer also proves that g_pVevivStarData exists,
// which is why callers use it without a test of their own.
CVevivStarInfo* CRecordDlg::CurrentStar() const {
    return g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarAt(RecordOwner(), m_starIndex)
                                       : nullptr;
}

// Redraws the whole card for the star at m_starIndex, with the filter back on "all" and the bag on
// its first page. Bag and worn views are emptied before anything is looked up, so they stay blank
// when there is no star.
void CRecordDlg::RefreshRecord() {
    ClearBag();
    ClearWornView();
    for (const RecordTab& tab : RECORD_TABS) {
        layerctl::Check(tab.name, false);
    }
    layerctl::Check("Btn_RecordLabelAll", true);
    m_starCount = g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarCount(RecordOwner()) : 0;
    // Missing star data also counts as 0, so this return guards the use of the pointer below.
    if (m_starCount == 0) {
        return;
    }
    // FillWorn, FillBag and BuildAvatar all pass this filter on. Left on a single kind, it would
    // strip the other worn pieces from the slots and the figure.
    m_kindFilter = CVevivStarData::ANY_KIND;
    m_bagPage    = 0;
    g_pVevivStarData->SetSelectedStar(m_starIndex);
    const CVevivStarInfo* const star = CurrentStar();
    if (star != nullptr) {
        FillStats(*star);
        // FillWorn has to come before BuildAvatar, because its ClearWornView call also empties the
        // view of the whole figure. Swapped, the new figure would vanish at once.
        FillWorn();
        FillBag();
        BuildAvatar(*star);
    }
    // With three stars, index 0 allows only "next", index 1 both ways and index 2 only "previous".
    layerctl::Enable("Btn_RecordPre", m_starIndex > 0);
    layerctl::Enable("Btn_RecordNext", m_starIndex + 1 < m_starCount);
}

// FillBag only turns things on for the slots it fills, so this has to run before it. Hiding the
// select buttons also keeps an empty slot from being clicked, since m_bagCodes still holds the
// code of the item shown there before.
void CRecordDlg::ClearBag() {
    for (int32_t slot = 0; slot < BAG_SLOTS; ++slot) {
        RecordClearView(layerctl::Named("Avt_RecordBag_%d", slot));
        layerctl::Show(layerctl::Named("Lab_RecordQingXuFei_%d", slot), false);
        layerctl::Show(layerctl::Named("Btn_RecordXuanZhong_%d", slot), false);
    }
    layerctl::SetLabelText("Lab_RecordPageNum", "");
    layerctl::Enable("Btn_RecordPageLeft", false);
    layerctl::Enable("Btn_RecordPageRight", false);
}

// Clears every part view, including the five that FillWorn does not fill, and the dressed figure
// as well.
void CRecordDlg::ClearWornView() {
    for (int32_t slot = 0; slot < DRESS_SLOTS; ++slot) {
        layerctl::Show(layerctl::Named("Btn_RecordDress_%d", slot), false);
    }
    for (const char* name : RECORD_PART_VIEWS) {
        RecordClearView(name);
    }
    RecordClearView("Avt_RecordVevivStar");
}

void CRecordDlg::FillStats(const CVevivStarInfo& star) {
    for (const char* name :
         {"Lab_RecordGeYi", "Lab_RecordYanJi", "Lab_RecordWuDao", "Lab_RecordChengZhang",
          "Lab_RecordStarNickname", "Lab_RecordStarLevel"}) {
        layerctl::SetLabelText(name, "");
    }
    RecordLabel("Lab_RecordGeYi", RecordOneDecimal(star.singing));
    RecordLabel("Lab_RecordYanJi", RecordOneDecimal(star.acting));
    RecordLabel("Lab_RecordWuDao", RecordOneDecimal(star.dance));
    // The growth shown is the sum of the three growth values: 1.2, 0.8 and 1.5 read as "3.5".
    RecordLabel("Lab_RecordChengZhang",
                RecordOneDecimal(star.growth[2] + star.growth[1] + star.growth[0]));
    RecordLabel("Lab_RecordStarNickname", star.name, CVevivStarData::GetStarNameColor(star));
    RecordLabel("Lab_RecordStarLevel", std::to_string(star.level));
    layerctl::Enable("Btn_RecordUpgrade", g_pVevivStarData->CanStarLevelUp(m_starIndex));
    uint32_t   exp    = 0;
    uint32_t   needed = 0;
    // The answer is false when there is no progress to show. The bar then stands at 0 with the
    // text "0/0" and keeps its earlier range.
    const bool next   = g_pVevivStarData->GetStarExpProgress(m_starIndex, exp, needed);
    if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("Pro_RecordLevelUp")) {
        if (next) {
            // The range goes in before the position, because the position is clamped to it. With
            // the old range still set, a larger experience value would be cut to the previous
            // star's limit.
            bar->SetRange(0, static_cast<int32_t>(needed));
        }
        bar->SetPos(next ? static_cast<int32_t>(exp) : 0);  // clamped to the range
        bar->SetText(next ? std::to_string(exp) + "/" + std::to_string(needed) : "0/0");
    }
}

// Shows the worn items in their slots and remembers code and kind per slot for OnDressClick.
void CRecordDlg::FillWorn() {
    ClearWornView();
    std::vector<CVevivStarItem> worn;
    // The 1 asks for worn items; FillBag asks the same function with 0 for those not worn.
    g_pVevivStarData->GetStarItemsByWorn(m_starIndex, m_kindFilter, 1, worn);
    const CPlayerInfo* const local = LocalPlayerRecord();
    const uint8_t            male  = local != nullptr && local->gender == 1 ? 1 : 0;
    for (const CVevivStarItem& item : worn) {
        // The last two digits pick the slot: kind 102 gives 2. The remainder of a negative kind is
        // negative or zero in C++, hence the test below 0. Kinds from 4 up have no slot and are
        // skipped.
        const int32_t kind = item.kind % 100;
        if (kind < 0 || kind >= DRESS_SLOTS) {
            continue;
        }
        m_dressCodes[static_cast<size_t>(kind)] = item.code;
        // The full kind is kept, not the remainder, because the take-off request sends it. Should
        // two worn items share a slot, the later one replaces the earlier in the view and in both
        // arrays.
        m_dressKinds[static_cast<size_t>(kind)] = item.kind;
        const std::string button                = layerctl::Named("Btn_RecordDress_%d", kind);
        layerctl::Show(button, true);
        if (Ctl2D::CCtlEventSink* const dress = layerctl::Find(button)) {
            dress->SetTipText(RecordItemTip(item));
        }
        if (auto* const view = layerctl::Find<Ctl2D::CCtlAvtShow>(RECORD_PART_VIEWS[kind])) {
            view->ShowItem(item.code, male);
        }
    }
}

// Shows the page m_bagPage of the unworn items that pass the filter. The slots must have been
// cleared before, as those beyond the last item are left untouched.
void CRecordDlg::FillBag() {
    m_items.clear();
    g_pVevivStarData->GetStarItemsByWorn(m_starIndex, m_kindFilter, 0, m_items);
    m_bagPageCount = StarBagPageCount(m_items.size());
    for (int32_t slot = 0; slot < BAG_SLOTS; ++slot) {
        // Page 2, slot 3 is item 8 * 2 + 3 = 19. The first index past the list ends the loop,
        // since all later slots lie past it too.
        const size_t i = static_cast<size_t>(BAG_SLOTS) * static_cast<size_t>(m_bagPage) +
                         static_cast<size_t>(slot);
        if (i >= m_items.size()) {
            break;
        }
        const CVevivStarItem& item = m_items[i];
        if (auto* const view =
                layerctl::Find<Ctl2D::CCtlAvtShow>(layerctl::Named("Avt_RecordBag_%d", slot))) {
            view->ShowItem(item.code, 1);
        }
        // An item out of days gets the renewal label but stays clickable: the click is what leads
        // to the renewal question.
        if (item.days < 1) {
            layerctl::Show(layerctl::Named("Lab_RecordQingXuFei_%d", slot), true);
        }
        // OnBagItemClick knows only the slot number and finds the item through these two arrays.
        m_bagCodes[static_cast<size_t>(slot)] = item.code;
        m_bagKinds[static_cast<size_t>(slot)] = item.kind;
        const std::string button              = layerctl::Named("Btn_RecordXuanZhong_%d", slot);
        layerctl::Show(button, true);
        if (Ctl2D::CCtlEventSink* const select = layerctl::Find(button)) {
            select->SetTipText(RecordItemTip(item));
        }
    }
    // Pages count from 0 inside and from 1 on the label, so the first of three reads "1 / 3".
    layerctl::SetLabelText("Lab_RecordPageNum",
                           std::to_string(m_bagPage + 1) + " / " + std::to_string(m_bagPageCount));
    layerctl::Enable("Btn_RecordPageLeft", m_bagPage > 0);
    layerctl::Enable("Btn_RecordPageRight", m_bagPage + 1 < m_bagPageCount);
}

// The figure takes the star's own gender, its gender's body and hands, the default dress of its
// gender and over it what the star wears.
void CRecordDlg::BuildAvatar(const CVevivStarInfo& star) {
    auto* const view = layerctl::Find<Ctl2D::CCtlAvtShow>("Avt_RecordVevivStar");
    if (view == nullptr) {
        return;
    }
    const bool  male = star.gender == 1;
    // This record is only a carrier for CreateStarAvatar. It is filled from the star, and the
    // player's own record is not touched.
    CPlayerInfo record;
    record.Reset();
    for (int32_t& worn : record.worn) {
        worn = RECORD_EMPTY_SLOT;
    }
    record.gender    = static_cast<uint8_t>(star.gender);
    record.bodyClass = male ? RECORD_MALE_BODY : RECORD_FEMALE_BODY;
    record.worn[0]   = RECORD_FACE;
    record.worn[4]   = male ? RECORD_MALE_HANDS : RECORD_FEMALE_HANDS;
    // Every dress slot gets its default first, so a star that wears nothing of a kind is still
    // dressed there.
    for (int32_t part = 0; part < DRESS_SLOTS; ++part) {
        record.worn[RECORD_KIND_SLOT[part]] =
            g_pVevivStarData->GetDefaultDressItem(male ? 1 : 0, part);
    }
    std::vector<CVevivStarItem> worn;
    g_pVevivStarData->GetStarItemsByWorn(m_starIndex, m_kindFilter, 1, worn);
    for (const CVevivStarItem& item : worn) {
        const int32_t kind = item.kind % 100;
        if (kind >= 0 && kind < DRESS_SLOTS) {
            // A worn item replaces the default in the same slot: kind 103 leaves 3, which maps to
            // worn slot 5.
            record.worn[RECORD_KIND_SLOT[kind]] = item.code;
        }
    }
    try {
        SetCurrentPack("Datas\\VevivStarAvatar.bin");
        CAvatarModel* const model = CreateStarAvatar(record);
        if (model != nullptr) {
            // The view takes the model before the motion is fetched. If GetMotion throws, the
            // model already has an owner and the figure just stands still.
            view->SetModel(model, male ? 1 : 0);  // the control owns it now
            // The motions are in a pack of their own, so the pack is switched again before
            // GetMotion.
            SetCurrentPack("Datas\\VevivStarMotion.bin");
            if (g_pResourceMgr != nullptr) {
                CMotionResource* const motion = g_pResourceMgr->GetMotion(
                    male ? "mingxing01_m_wait.mot" : "mingxing02_w_wait.mot");
                model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
            }
        }
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the record card's figure of %s: %s", star.name.c_str(), e.what());
    }
}

void CRecordDlg::OnKindTab(int32_t kind) {
    // The new list may be shorter than the old one, so a later page could lie past its end. The
    // worn items and the figure are not redrawn.
    m_bagPage = 0;
    for (const RecordTab& tab : RECORD_TABS) {
        layerctl::Check(tab.name, tab.kind == kind);
    }
    m_kindFilter = kind;
    ClearBag();
    if (CurrentStar() != nullptr) {
        FillBag();
    }
}

void CRecordDlg::OnBagPage(int32_t step) {
    const int32_t page = m_bagPage + step;
    // m_bagPageCount is the count from the last FillBag. The star is tested as well because
    // FillBag uses the star data unchecked.
    if (page < 0 || page >= m_bagPageCount || CurrentStar() == nullptr) {
        return;
    }
    m_bagPage = page;
    ClearBag();
    FillBag();
}

// A step past either end does nothing. RefreshRecord also puts the filter and the bag page back to
// the start for the new star.
void CRecordDlg::OnStarPage(int32_t step) {
    const int32_t index = m_starIndex + step;
    if (index < 0 || index >= m_starCount) {
        return;
    }
    m_starIndex = index;
    RefreshRecord();
}

// A click has three outcomes: an item with days left is put on, an expired one that
// FindStarIdByCode knows can be renewed, and for the rest a notice points to the shop.
void CRecordDlg::OnBagItemClick(int32_t slot) {
    const int32_t code         = m_bagCodes[static_cast<size_t>(slot)];
    const int32_t kind         = m_bagKinds[static_cast<size_t>(slot)];
    m_lastBagCode              = code;
    CVevivStarInfo* const star = CurrentStar();
    if (star == nullptr) {
        return;
    }
    const std::vector<CVevivStarItem> items  = star->items;
    bool                              usable = false;
    for (const CVevivStarItem& item : items) {
        if (item.code == code) {
            usable = item.days > 0;  // the last entry of the code decides
        }
    }
    const int32_t goods = FindStarIdByCode(code);
    if (usable) {
        g_pVevivStarData->RequestWearItem(code, kind, star->name);
    } else if (goods != 0) {
        // The answer comes later, so the star is looked up again then. The box is kept in m_box
        // for the destructor to close, since its answer uses this dialog.
        m_box = AskAgencyQuestion(*this, Gbk("要续费该物品 ?"), [this, goods] {
            if (const CVevivStarInfo* const again = CurrentStar()) {
                g_pVevivStarData->RequestBuyStarItem(goods, again->name);
            }
        });
    } else {
        ShowAgencyNotice(Gbk("请去商城获得商品信息"));
    }
}

void CRecordDlg::OnDressClick(int32_t slot) {
    const CVevivStarInfo* const star = CurrentStar();
    if (star == nullptr) {
        return;
    }
    // Code and full kind were stored by FillWorn, which also shows the button only for a filled
    // slot.
    g_pVevivStarData->RequestTakeOffItem(m_dressCodes[static_cast<size_t>(slot)],
                                         m_dressKinds[static_cast<size_t>(slot)], star->name);
}

// Sends the request and changes nothing here. Level and skills change when OnStarLevelUpAck reads
// the reply.
void CRecordDlg::OnUpgrade() {
    const CVevivStarInfo* const star = CurrentStar();
    if (star == nullptr) {
        return;
    }
    CMsg msg(MSG_AGENCY_STAR_LEVEL_UP);
    msg << star->name;
    GameSend(msg, 1);
}

void CRecordDlg::OnRelease() {
    if (CurrentStar() == nullptr) {
        return;
    }
    m_box = AskAgencyQuestion(
        *this, Gbk("明星解约后其道具将全部删除，并且无法恢复。是否确定将明星删除？"), [this] {
            // The star released is the one at the index when the question is answered, not when it
            // was asked.
            if (const CVevivStarInfo* const star = CurrentStar()) {
                CMsg msg(MSG_AGENCY_RELEASE_STAR);
                msg << star->name;
                GameSend(msg, 0);
            }
        });
}

void CRecordDlg::OnStarLevelUpAck(CMsg* msg) {
    CStarLevelUpReply reply;
    if (!ReadStarLevelUp(*msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            break;
        case 1:
            ShowAgencyNotice(Gbk("明星不存在"));
            return;
        case 2:
            ShowAgencyNotice(Gbk("经验不够"));
            return;
        default:
            // Other results end here without a notice, and the star keeps its values.
            return;
    }
    // Looked up by the name in the reply and not by the index, since the player may have paged to
    // another star while waiting.
    CVevivStarInfo* const star = g_pVevivStarData != nullptr
                                     ? g_pVevivStarData->FindStar(RecordOwner(), reply.name)
                                     : nullptr;
    if (star == nullptr) {
        return;
    }
    star->level   = reply.level;
    star->singing = reply.singing;
    star->acting  = reply.acting;
    star->dance   = reply.dance;
    // The new values must be in the star before this call, which draws from the star data. The
    // card stays on the star it was showing.
    RefreshRecord();
    RecordBoxWithName("明星", reply.name,
                      ", 升级成功,当前等级为:" + std::to_string(reply.level) + " 级");
}

void CRecordDlg::OnReleaseStarAck(CMsg* msg) {
    const int32_t result = RecordReadInt(*msg);
    if (msg->IsBad()) {
        MRV_LOG_WARNING("star release (63081): no result; ignored");
        return;
    }
    if (result == 1) {
        ShowAgencyNotice(Gbk("名字错误"));
        return;
    }
    if (result == 2) {
        ShowAgencyNotice(Gbk("明星状态错误"));
        return;
    }
    const CVevivStarInfo* const star = CurrentStar();
    if (result != 0 || star == nullptr) {
        return;
    }
    // The box and the removal both read from the star, so they come in this order: once it is
    // removed, the pointer can no longer be used.
    RecordBoxWithName("明星", star->name, ", 解约成功");
    g_pVevivStarData->RemoveStarById(RecordOwner(), star->id);
    // The list is now one shorter and the old index could lie past its end. After the last star is
    // gone, RefreshRecord stops at a count of 0.
    m_starIndex = 0;
    RefreshRecord();
}

void CRecordDlg::OnClose() {
    // The callback is optional and runs before Close, while the dialog is still open.
    if (m_onClose) {
        m_onClose();
    }
    Close();
}
