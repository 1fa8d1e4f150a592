/*
 * Runs the baby panel: one window for the baby still being nurtured, one for the born babies with
 * their model, bars and item slots. The records live in g_pBabyMgr; the dialog keeps indexes and
 * counts into them and redraws from there through RefreshInfo, RefreshModel, ClearSlots and
 * FillSlots. Clicks send requests, and OnBabyReply answers with a notice or with new list
 * requests, whose replies redraw the panel. Update polls the carried baby's state and steps the
 * speech bubble that a status reply sets going.
 */
#include "dialog/baby/BabyInfoDlg.h"

#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/FormatText.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/angel/AngelPlace_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/family/BabyMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

// PlayVoice has a sound for these two kinds and stays silent for any other.
constexpr int32_t BABY_KIND_BOY    = 1100000;
constexpr int32_t BABY_KIND_GIRL   = 1100001;
constexpr int32_t BABY_SCROLL_TOP  = 316;
constexpr uint8_t BABY_VIEW_MODE   = 5;
constexpr int32_t BABY_LIVELY_FROM = 40;  // stamina

void BabySendEmpty(uint16_t id, int flag = 1) {
    GameSend(CMsg(id), flag);
}

void BabySendId(uint16_t id, int32_t value) {
    CMsg msg(id);
    msg.WriteData(&value, sizeof value);
    GameSend(msg, 1);
}

Ctl2D::CCtlProgressBar* BabyBar(const char* name) {
    return angel::Find<Ctl2D::CCtlProgressBar>(name);
}

void BabySetBar(const char* name, int32_t value) {
    if (Ctl2D::CCtlProgressBar* const bar = BabyBar(name)) {
        // Values are held to the bar's range of 0 to 100, so a sum such as 70 + 50 shows as full.
        // A bar absent from the layout is passed over.
        bar->SetPos(value < 0 ? 0 : (value > 100 ? 100 : value));
    }
}

// The catalogue's name of an item, else the name the item list carries.
std::string BabyItemNameOf(const CMyItem& item) {
    const std::string known = angel::ItemName(item.code);
    return !known.empty() ? known
                          : std::string(item.name, GbkCutPos(item.name, sizeof item.name - 1));
}

// Points straight into the manager's lists, so the result should not be kept across a reply that
// may change them. Null means the tab has no list, as with the motions, or that there is no
// manager.
const std::vector<CMyItem>* BabyListOf(CBabyInfoDlg::SlotTab tab) {
    if (g_pBabyMgr == nullptr) {
        return nullptr;
    }
    switch (tab) {
        case CBabyInfoDlg::SlotTab::Items:
            return &g_pBabyMgr->m_items;
        case CBabyInfoDlg::SlotTab::Clothing:
            return &g_pBabyMgr->m_clothing;
        case CBabyInfoDlg::SlotTab::Motions:
            break;
    }
    return nullptr;
}

}  // namespace

int32_t CBabyInfoDlg::ExperienceNeeded(int32_t level) {
    if (level <= 0) {
        return 0;
    }
    if (level > TOP_LEVEL) {
        level = TOP_LEVEL;
    }
    // The need grows in steps that steepen at 10, 20 and 24. Level 5 needs 30 + 18 * 4 = 102,
    // level 15 needs 204 + 30 * 5 = 354 and level 22 needs 522 + 48 * 2 = 618. Levels above the
    // top count as the top one, and 0 or less needs nothing.
    if (level < 10) {
        return 30 + 18 * (level - 1);
    }
    if (level < 20) {
        return 204 + 30 * (level - 10);
    }
    if (level < 24) {
        return 522 + 48 * (level - 20);
    }
    return 720 + 60 * (level - 24);
}

int32_t CBabyInfoDlg::ExperienceBar(int32_t experience, int32_t level) {
    if (level > TOP_LEVEL) {
        return 100;
    }
    const int32_t need = ExperienceNeeded(level);
    if (need <= 0) {
        return 0;
    }
    // The product is taken as a double, so a large experience cannot overflow an integer. At level
    // 5, where 102 are needed, an experience of 51 gives 51 * 100 / 102 = 50.
    const int32_t bar = static_cast<int32_t>(static_cast<double>(experience) * 100.0 / need);
    return bar > 100 ? 100 : (bar < 0 ? 0 : bar);
}

CBabyInfoDlg::CBabyInfoDlg() {
    // The babies are counted once: the born ones come first, the one in nurture after them.
    if (g_pBabyMgr != nullptr) {
        for (int32_t i = 0; i < CBabyMgr::BABIES; ++i) {
            if (baby::State(g_pBabyMgr->GetBaby(i)) == CBabyMgr::STATE_BORN) {
                ++m_born;
            }
        }
    }
    // The count of born babies is also the index of the record after them: with one born at index
    // 0, the baby in nurture is at index 1.
    m_nurture = m_born;
}

CBabyInfoDlg::~CBabyInfoDlg() {
    // The question box goes first, because its answer runs a lambda that holds this dialog's
    // pointer.
    angel::CloseOwnBox(m_question);
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

const CAvatarLook* CBabyInfoDlg::Shown() const {
    // Callers must expect null: it stands for no manager, no born baby or an index outside the
    // born ones. Otherwise the pointer leads into the manager's own record.
    if (g_pBabyMgr == nullptr || m_born == 0 || m_shown < 0 || m_shown >= m_born) {
        return nullptr;
    }
    return &g_pBabyMgr->GetBaby(m_shown);
}

const CAvatarLook* CBabyInfoDlg::InNurture() const {
    // Once every record belongs to a born baby the index reaches the end and the answer is null.
    // The record's state is not looked at here, only the index.
    if (g_pBabyMgr == nullptr || m_nurture < 0 || m_nurture >= CBabyMgr::BABIES) {
        return nullptr;
    }
    return &g_pBabyMgr->GetBaby(m_nurture);
}

void CBabyInfoDlg::Notice(const char* utf8) const {
    angel::Notice(utf8);
}

void CBabyInfoDlg::Create() {
    m_closed = 0;
    // The hall keeps the panel's pictures loaded; the room and the house open it without them.
    LoadUIPictures("Baby\\", "baby panel");
    if (!LoadFeatureDialog(*this, "Baby\\BabyInfoDlg.xml")) {
        return;
    }
    angel::Check("GetBaby", true);
    angel::Bind("GetBaby", [] {
        angel::Show("winGetbaby", true);
        angel::Show("winBaby", false);
        angel::Check("GetBaby", true);
        angel::Check("MyBaby", false);
    });
    angel::Check("MyBaby", false);
    // The born babies' window cannot be opened until RefreshInfo finds a baby to show and enables
    // this button.
    angel::Enable("MyBaby", false);
    angel::Bind("MyBaby", [this] {
        angel::Show("winGetbaby", false);
        angel::Show("winBaby", true);
        angel::Check("GetBaby", false);
        angel::Check("MyBaby", true);
        PlayVoice();
    });
    angel::Bind("close", [this] { MarkClosed(); });
    angel::Bind("OKclose", [this] { MarkClosed(); });
    SetCancelControl(angel::Find("close"));
    angel::Show("winGetbaby", true);
    angel::Show("wineditname", false);
    angel::SetText("Petname", "");
    angel::Bind("Changenameok", [this] { OnNameOk(); });
    angel::Bind("Changenamecancel", [] {
        angel::SetText("Petname", "");
        angel::Show("wineditname", false);
        angel::Enable("winGetbaby", true);
    });
    angel::SetText("BabyName", "");
    // Each bar works in percent, which is what BabySetBar clamps to. The full position set here is
    // a starting value that RefreshInfo overwrites, for the last three as soon as a born baby can
    // be shown.
    for (const char* bar : {"breedTotal", "breedMale", "breedFemale", "exper", "thew", "charm"}) {
        if (Ctl2D::CCtlProgressBar* const b = BabyBar(bar)) {
            b->SetRange(0, 100);
            b->SetPos(100);
        }
    }
    // The female bar lies under the male one, which says the share: its own text would stand
    // under the male bar's.
    if (Ctl2D::CCtlProgressBar* const under = BabyBar("breedFemale")) {
        under->ShowText(false);
    }
    angel::SetTip("breedTotal", Gbk("男: 0%  &  女: 0%"));
    for (const char* name : {"Male", "Female"}) {
        angel::SetNumber(name, 0);
    }
    for (const char* feed : {"FeedMale", "FeedFemale"}) {
        if (auto* const picture = angel::Find<Ctl2D::CCtlAvtShow>(feed)) {
            picture->SetItemImage((std::string(feed) + ".an").c_str());
        }
    }
    // Feeding stays off until FillSlots has seen the stock of each feed.
    angel::Enable("UseMale", false);
    angel::Enable("UseFemale", false);
    angel::Bind("UseMale", [] { BabySendId(MSG_BABY_NURTURE, CBabyMgr::FEED_MALE); });
    angel::Bind("UseFemale", [] { BabySendId(MSG_BABY_NURTURE, CBabyMgr::FEED_FEMALE); });
    angel::Enable("HaveBaby", false);
    angel::Bind("HaveBaby", [] {
        // The nurture window is disabled while the name is typed; both OnNameOk and the cancel
        // button enable it again.
        angel::Enable("winGetbaby", false);
        angel::Show("wineditname", true);
        angel::Enable("wineditname", true);
    });
    angel::Show("winBaby", false);
    if (auto* const scroll = angel::Find<Ctl2D::CCtlScrollBar>("scroll")) {
        // The scroll position counts rows of slots: OnSlotScroll takes it as the row to start
        // from.
        scroll->SetRange(0, BABY_SCROLL_TOP);
        scroll->SetPageSize(SLOTS_A_ROW);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t value) { OnSlotScroll(value); }));
    }
    angel::Bind("take", [this] {
        // The baby is looked up at the moment of the click, so the request names the one then on
        // show, or is not sent if there is none.
        if (const CAvatarLook* const b = Shown()) {
            BabySendId(MSG_BABY_CARRY, b->babyId);
        }
    });
    angel::Bind("untake", [this] {
        if (const CAvatarLook* const b = Shown()) {
            BabySendId(MSG_BABY_UNCARRY, b->babyId);
        }
    });
    angel::Bind("Pre", [this] { OnPrevious(); });
    angel::Bind("Next", [this] { OnNext(); });
    angel::Show("iftake", false);
    if (auto* const view = angel::Find<Ctl2D::CCtlAvtShow>("babyavt")) {
        view->SetViewMode(BABY_VIEW_MODE);
        view->SetModelOffset(5, 112, 0);
        view->rootScale = 7;
        view->Show(true);
    }
    angel::Check("clothing", true);
    angel::Check("Item", false);
    angel::Check("motion", false);
    angel::Bind("clothing", [this] { OnSlotTab(SlotTab::Clothing); });
    angel::Bind("Item", [this] { OnSlotTab(SlotTab::Items); });
    angel::Bind("motion", [this] { OnSlotTab(SlotTab::Motions); });
    angel::Show("Bubble", false);
    for (int32_t i = 0; i < SLOTS; ++i) {
        angel::Bind(angel::Named("check%d", i), [this, i] { OnSlotClick(i); });
        angel::BindDoubleClick(angel::Named("check%d", i), [this, i] { OnSlotDoubleClick(i); });
        angel::SetText(angel::Named("itemNum%d", i), "");
    }
    ResetCurrentPack();
    BabySendEmpty(MSG_BABY_LIST_REQUEST);
    BabySendEmpty(MSG_BABY_ITEMS_REQUEST);
    // The panel is drawn at once from what the manager already holds; the replies to the two
    // requests above redraw it later.
    RefreshModel();
    RefreshInfo();
    ClearSlots();
    FillSlots();
}

void CBabyInfoDlg::RefreshInfo() {
    const CAvatarLook* const nurture = InNurture();
    if (nurture == nullptr) {
        BabySetBar("breedTotal", 0);
        BabySetBar("breedMale", 0);
        BabySetBar("breedFemale", 0);
        angel::SetTip("breedTotal", Gbk("男: 0/100    女: 0/100"));
        angel::Enable("HaveBaby", false);
    } else {
        // With 30 male and 45 female points the total bar stands at 75, the male bar at 30 and the
        // female bar beneath it at 75, leaving 45 visible. The baby can be named once the sum
        // reaches 100.
        const int32_t m = baby::MalePoints(*nurture), f = baby::FemalePoints(*nurture);
        BabySetBar("breedTotal", m + f);
        angel::SetTip("breedTotal", FormatGbkText("男:%d/100    女:%d/100", m, f));
        BabySetBar("breedMale", m);
        BabySetBar("breedFemale", m + f);  // under the male bar, so the female part shows above it
        angel::Enable("HaveBaby", m + f >= 100);
    }
    const CAvatarLook* const shown = Shown();
    // Without a born baby the second window's controls keep what they have.
    if (shown == nullptr) {
        return;
    }
    angel::Enable("MyBaby", true);
    const bool carried = baby::Carried(*shown) == 1;
    angel::Enable("take", !carried);
    angel::Enable("untake", carried);
    angel::Show("iftake", carried);
    angel::SetText("BabyName",
                   std::string(shown->name, GbkCutPos(shown->name, sizeof shown->name - 1)));
    BabySetBar("exper", ExperienceBar(baby::Experience(*shown), baby::Level(*shown)));
    angel::SetTip("exper", FormatGbkText("LV: %d", baby::Level(*shown)));
    const int32_t stamina = baby::Stamina(*shown);
    BabySetBar("thew", stamina);
    // The tests run from low to high, so each text covers what the one before left over: 0, then
    // up to 40, then 41 to 90, then anything above.
    angel::SetTip("thew", Gbk(stamina == 0    ? "昏迷中"
                              : stamina <= 40 ? "很疲劳"
                              : stamina <= 90 ? "神清气爽"
                                              : "精力旺盛"));
    BabySetBar("charm", baby::Charm(*shown));
    angel::SetTip("charm", Gbk("携带宝宝游戏胜利增加1点宝宝魅力值，游戏失败扣除1点宝宝魅力值"));
}

void CBabyInfoDlg::RefreshModel() {
    const CAvatarLook* const shown = Shown();
    auto* const              view  = angel::Find<Ctl2D::CCtlAvtShow>("babyavt");
    if (shown == nullptr || view == nullptr || g_pBabyMgr == nullptr) {
        return;
    }
    // The baby's files are looked for in the current pack, so this one is selected just for the
    // building. Catching the exception lets a failed build reach the reset below as well;
    // otherwise later loads would go on looking in the baby pack.
    SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
    CAvatarModel* model = nullptr;
    try {
        model = CreateBabyModel(g_pBabyMgr->GetBaby(m_shown));
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the baby %d has no model: %s", shown->babyId, e.what());
    }
    ResetCurrentPack();
    // If the build failed, the view keeps the model it had.
    if (model != nullptr) {
        view->SetModelKeepMode(model);
    }
    if (baby::Stamina(*shown) > BABY_LIVELY_FROM) {
        view->SetBabyMotion(1, shown->kind, 1, 1);
    }
}

void CBabyInfoDlg::PlayVoice() {
    const CAvatarLook* const shown = Shown();
    if (shown == nullptr) {
        return;
    }
    if (shown->kind == BABY_KIND_BOY) {
        PlaySound(SOUND_BOY);
    } else if (shown->kind == BABY_KIND_GIRL) {
        PlaySound(SOUND_GIRL);
    }
}

void CBabyInfoDlg::StepShown(int32_t by) {
    if (m_born <= 1) {
        return;
    }
    // The remainder of a negative number is negative in C++, hence the second step: from 0 back by
    // one among 2 babies gives -1, then -1 + 2 = 1, the last baby. The test above also keeps a
    // count of 0 from being a divisor.
    m_shown = ((m_shown + by) % m_born + m_born) % m_born;
    RefreshInfo();
    RefreshModel();
    PlayVoice();
}

void CBabyInfoDlg::OnPrevious() {
    StepShown(-1);
}

void CBabyInfoDlg::OnNext() {
    StepShown(1);
}

void CBabyInfoDlg::OnNameOk() {
    const std::string typed = angel::GetText("Petname");
    std::string       filtered;
    m_filter.Filter(filtered, typed.c_str());
    // The filter's output differs from the input exactly when it altered something, so any
    // difference refuses the name. A name that passes is cut to its byte limit before it is sent,
    // and the window closes either way.
    if (filtered != typed) {
        Notice("宝宝名含有非法字符");
    } else if (const CAvatarLook* const nurture = InNurture()) {
        CMsg msg(MSG_BABY_NAME);
        msg.WriteData(&nurture->babyId, sizeof nurture->babyId);
        msg << GbkTruncate(typed, MAX_NAME_BYTES);
        GameSend(msg, 1);
    }
    angel::SetText("Petname", "");
    angel::Show("wineditname", false);
    angel::Enable("winGetbaby", true);
}

void CBabyInfoDlg::ClearSlots() {
    for (int32_t i = 0; i < SLOTS; ++i) {
        const std::string check = angel::Named("check%d", i);
        angel::Check(check, false);
        // Slots start disabled, and FillSlots enables those in which it puts a usable item.
        angel::Enable(check, false);
        if (auto* const item = angel::Find<Ctl2D::CCtlAvtShow>(angel::Named("item%d", i))) {
            item->SetItemImage("");
        }
        angel::SetText(angel::Named("itemNum%d", i), "");
    }
}

void CBabyInfoDlg::FillSlots() {
    if (g_pBabyMgr == nullptr) {
        return;
    }
    angel::SetNumber("Male", g_pBabyMgr->m_feedMale);
    angel::SetNumber("Female", g_pBabyMgr->m_feedFemale);
    // Feeding needs stock of that feed, and is off once two babies are born.
    angel::Enable("UseMale", g_pBabyMgr->m_feedMale != 0 && m_born != 2);
    angel::Enable("UseFemale", g_pBabyMgr->m_feedFemale != 0 && m_born != 2);
    const std::vector<CMyItem>* const list = BabyListOf(m_tab);
    if (list == nullptr) {
        return;
    }
    const int32_t first = SLOTS_A_ROW * m_slotPage;
    const int32_t left  = static_cast<int32_t>(list->size()) - first;
    // On the last rows fewer items than slots may be left. If the start lies at or past the end of
    // the list, the count is 0 or less and the loop does not run.
    const int32_t count = left < SLOTS ? left : SLOTS;
    for (int32_t i = 0; i < count; ++i) {
        const CMyItem&    item    = (*list)[static_cast<size_t>(first + i)];
        auto* const       picture = angel::Find<Ctl2D::CCtlAvtShow>(angel::Named("item%d", i));
        const std::string check   = angel::Named("check%d", i);
        // The code ranges tell the kinds apart: clothing runs from FIRST_CLOTHING up to but not
        // including FIRST_ITEM, items from there on. A clothing slot gets a picture and no more;
        // an item also gets its count, its tip and an enabled box.
        if (m_tab == SlotTab::Items && item.code >= CBabyMgr::FIRST_ITEM) {
            if (picture != nullptr) {
                picture->SetItemImage(
                    ("Item2D_Pack\\" + FindBabyDressInfo(item.code).pictureName).c_str());
            }
            angel::SetText(angel::Named("itemNum%d", i), "X" + std::to_string(item.count));
            angel::Enable(check, true);
            angel::SetTip(check, BabyItemNameOf(item));
        } else if (m_tab == SlotTab::Clothing && item.code >= CBabyMgr::FIRST_CLOTHING &&
                   item.code < CBabyMgr::FIRST_ITEM && picture != nullptr) {
            picture->SetItemImage(
                ("BabyAvatar\\" + FindBabyDressInfo(item.code).pictureName).c_str());
        }
    }
}

void CBabyInfoDlg::OnSlotScroll(int32_t value) {
    const std::vector<CMyItem>* const list = BabyListOf(m_tab);
    // The sign is tested before the cast, since a negative value would turn into a huge unsigned
    // one. A start past the list's end is refused and the former row stays; the slots are redrawn
    // in either case.
    if (list != nullptr && value >= 0 && list->size() >= static_cast<size_t>(value) * SLOTS_A_ROW) {
        m_slotPage = value;
    }
    ClearSlots();
    FillSlots();
}

void CBabyInfoDlg::OnSlotTab(SlotTab tab) {
    m_tab      = tab;
    // The row must be reset here, because for the motions tab, which has no list, OnSlotScroll
    // would leave the old one standing.
    m_slotPage = 0;
    angel::Check("clothing", tab == SlotTab::Clothing);
    angel::Check("Item", tab == SlotTab::Items);
    angel::Check("motion", tab == SlotTab::Motions);
    OnSlotScroll(0);
}

void CBabyInfoDlg::OnSlotClick(int32_t slot) {
    for (int32_t i = 0; i < SLOTS; ++i) {
        angel::Check(angel::Named("check%d", i), i == slot);
    }
}

void CBabyInfoDlg::OnSlotDoubleClick(int32_t slot) {
    if (slot < 0 || slot >= SLOTS) {
        return;
    }
    OnSlotClick(slot);
    // The slot number counts from the first visible row, so the rows scrolled past are added to
    // get the index into the item list.
    const int32_t            index = SLOTS_A_ROW * m_slotPage + slot;
    const CAvatarLook* const shown = Shown();
    if (g_pBabyMgr == nullptr || shown == nullptr || index < 0 ||
        static_cast<size_t>(index) >= g_pBabyMgr->m_items.size()) {
        return;  // an empty slot offers nothing
    }
    m_selectedItem         = index;
    const CMyItem&    item = g_pBabyMgr->m_items[static_cast<size_t>(index)];
    const std::string name(shown->name, GbkCutPos(shown->name, sizeof shown->name - 1));
    // Code and baby id are copied before the question opens, so the answer does not depend on the
    // list or the shown baby staying the same meanwhile.
    const int32_t     code = item.code, id = shown->babyId;
    m_question = angel::Confirm(
        FormatGbkText("要给宝宝%s使用%s吗？", name.c_str(), BabyItemNameOf(item).c_str()), *this,
        [this, code, id] {
            // Remembered for the reply, which does not name the item; OnBabyReply picks its notice
            // by this code.
            m_usedCode = code;
            CMsg msg(MSG_BABY_USE_ITEM);
            msg.WriteData(&code, sizeof code).WriteData(&id, sizeof id);
            GameSend(msg, 1);
        });
}

void CBabyInfoDlg::Update() {
    const uint32_t now = ClockNowMs();
    // Unsigned subtraction gives the right interval even when the millisecond clock wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    if (now - s_statusTime >= STATUS_MS) {
        s_statusTime                   = now;
        const CAvatarLook* const shown = Shown();
        const CPlayerInfo* const local = LocalPlayerRecord();
        // The state is asked for just when the baby on show is the one named in the local player's
        // record; for another baby the interval passes without a request.
        if (shown != nullptr && local != nullptr && shown->babyId == local->babyId) {
            BabySendEmpty(MSG_BABY_STATE_REQUEST);
        }
    }
    UpdateBubble();
    if (const CAvatarLook* const shown = Shown()) {
        auto* const   view   = angel::Find<Ctl2D::CCtlAvtShow>("babyavt");
        const int32_t lively = baby::Stamina(*shown) >= BABY_LIVELY_FROM ? 1 : 0;
        // Only a change restarts the motion.
        if (view != nullptr && (view->babyAction != lively || view->babyKind != shown->kind)) {
            view->SetBabyMotion(lively, shown->kind, 1, 1);
        }
    }
}

void CBabyInfoDlg::UpdateBubble() {
    const CAvatarLook* const shown = Shown();
    if (shown == nullptr || m_bubblePending == 0) {
        return;
    }
    const uint32_t now = ClockNowMs();
    if (m_bubbleStep == 1) {
        angel::Show("Bubble", true);
        m_bubbleStep = 2;
        // A time of 0 means no waiting, so the first line of text follows on the next update.
        m_bubbleTime = 0;
        return;
    }
    if (m_bubbleTime != 0 && now - m_bubbleTime < BUBBLE_STEP_MS) {
        return;
    }
    // A clock reading of 0 is stored as 1, because 0 would be taken for no waiting and cut this
    // line short.
    m_bubbleTime          = now == 0 ? 1 : now;
    const int32_t stamina = baby::Stamina(*shown), charm = baby::Charm(*shown);
    switch (m_bubbleStep) {
        case 2:
            angel::SetText("labeltext", Gbk(stamina < 40    ? "我好累啊！"
                                            : stamina <= 90 ? "舞技不错继续加油~"
                                                            : "我是超人，体力充沛～"));
            m_bubbleStep = 3;
            break;
        case 3:
            if (charm < 30) {
                angel::SetText("labeltext", Gbk("别惹我，我不爽了！"));
            } else if (charm <= 70) {
                // Above 70 charm the line also needs a stamina above 70; otherwise the stamina
                // line stays up for one more interval.
                angel::SetText("labeltext", Gbk("心情不错，带我去跳舞吧~"));
            } else if (stamina > 70) {
                angel::SetText("labeltext", Gbk("光彩照人,魅力四射"));
            }
            m_bubbleStep = 4;
            break;
        default:
            angel::SetText("labeltext", "");
            angel::Show("Bubble", false);
            // The bubble is back at its start and waits for the next status reply to set it
            // pending again.
            m_bubbleStep    = 1;
            m_bubbleTime    = 0;
            m_bubblePending = 0;
            break;
    }
}

void CBabyInfoDlg::OnMsg(CMsg* msg) {
    if (msg != nullptr && IsCreated() && !IsClosed()) {
        OnBabyReply(*msg);
    }
}

void CBabyInfoDlg::OnBabyReply(CMsg& message) {
    CMsg* const    msg = &message;
    const uint16_t id  = msg->GetID();
    if (id == MSG_BABY_LIST) {
        int32_t result = 0;
        uint8_t count  = 0;
        msg->ReadData(&result, sizeof result).ReadData(&count, 1);
        if (msg->IsBad() || result != 0) {
            return;
        }
        // A list without babies leaves the panel nothing to work on, so it says so and closes.
        if (count == 0) {
            Notice("对不起，宝宝信息错误");
            MarkClosed();
            return;
        }
        // The rows of the reply are not read here: the redraw takes them from the manager, which
        // must have taken in the reply before this dialog sees it.
        RefreshModel();
        RefreshInfo();
        ClearSlots();
        FillSlots();
        return;
    }
    if (id == MSG_BABY_ITEMS) {
        RefreshInfo();
        FillSlots();
        return;
    }
    if (id == MSG_BABY_STATUS) {
        // The status reply does not open with a result, which is why it is handled before the
        // common path below; its first four bytes are passed over.
        uint8_t skipped[4] = {}, tired = 0;
        msg->ReadData(skipped, 4).ReadData(&tired, 1);
        if (msg->IsBad()) {
            MRV_LOG_WARNING("the baby's status (11507) is short: ignored");
            return;
        }
        if (tired != 0) {
            Notice("您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");
        }
        m_bubblePending = 1;
        return;
    }
    // From here on a message is taken to open with a four-byte result. One this dialog does not
    // know finds no text and no case, and so has no effect.
    int32_t result = 0;
    msg->ReadData(&result, sizeof result);
    if (msg->IsBad()) {
        return;
    }
    struct Text {
        uint16_t    id;
        int32_t     result;
        const char* text;
    };
    // Message and result are matched together, since the same number means different things: 1 is
    // a full nurture value for one reply and a name already given for another. A result without a
    // row is dropped silently.
    static constexpr Text TEXTS[] = {
        {MSG_BABY_NURTURE_ACK, 1, "对不起，宝宝的培育值已满"},
        {MSG_BABY_NURTURE_ACK, 2, "对不起，宝宝当天的培育值已满"},
        {MSG_BABY_NURTURE_ACK, 3, "对不起，您没有该道具"},
        {MSG_BABY_NURTURE_ACK, 4, "对不起，宝宝信息错误"},
        {MSG_BABY_NAME_ACK, 1, "对不起，该宝宝已被领养"},
        {MSG_BABY_NAME_ACK, 2, "对不起，该宝宝名称已存在"},
        {MSG_BABY_NAME_ACK, 3, "对不起，存在非法字符"},
        {MSG_BABY_NAME_ACK, 4, "对不起，您输入的宝宝名称长度有误"},
        {MSG_BABY_CARRY_ACK, 1, "对不起，该宝宝已被您的同居室友携带"},
        {MSG_BABY_CARRY_ACK, 2, "对不起，该宝宝不存在"},
        {MSG_BABY_CARRY_ACK, 3, "对不起，您的宝宝正处于昏迷状态，请至商店购买神奇大力丸"},
        {MSG_BABY_CARRY_ACK, 4, "对不起，您的宠物正在探险，无法携带宝宝"},
        {MSG_BABY_UNCARRY_ACK, 1, "对不起，该宝宝已经被您的同居室友携带，无法进行操作"},
        {MSG_BABY_USE_ITEM_ACK, 1, "对不起，宝宝信息错误"},
        {MSG_BABY_USE_ITEM_ACK, 2, "对不起，该宝宝的体力值已满"},
        {MSG_BABY_USE_ITEM_ACK, 3, "对不起，您没有该道具"},
        {MSG_BABY_USE_ITEM_ACK, 4, "对不起，您的宝宝正处于昏迷状态，请至商店购买神奇大力丸"},
        {MSG_BABY_USE_ITEM_ACK, 5, "对不起，您的宝宝不处于昏迷状态，无法使用神奇大力丸"},
        {MSG_BABY_USE_ITEM_ACK, 6, "对不起，无法对您未携带的宝宝使用道具"},
    };
    if (result != 0) {
        for (const Text& t : TEXTS) {
            if (t.id == id && t.result == result) {
                Notice(t.text);
            }
        }
        return;
    }
    switch (id) {
        case MSG_BABY_NURTURE_ACK:
            // Feeding changes both the baby's points and the stock, so both lists are asked for
            // again.
            BabySendEmpty(MSG_BABY_LIST_REQUEST);
            BabySendEmpty(MSG_BABY_ITEMS_REQUEST);
            break;
        case MSG_BABY_NAME_ACK:
            // The named baby is born: the next record is the one in nurture, if any.
            if (m_nurture < NO_NURTURE) {
                ++m_nurture;
            }
            if (m_born < CBabyMgr::BABIES) {
                // Both indexes move together: with none born and record 0 in nurture, naming it
                // makes one born and turns nurture to record 1. Each stops at its own limit.
                ++m_born;
            }
            BabySendEmpty(MSG_BABY_LIST_REQUEST, 0);
            break;
        case MSG_BABY_CARRY_ACK:
        case MSG_BABY_UNCARRY_ACK: {
            const bool carried = id == MSG_BABY_CARRY_ACK;
            // The buttons switch at once on the reply; the list request then brings the record
            // that RefreshInfo reads into line.
            angel::Enable("take", !carried);
            angel::Enable("untake", carried);
            angel::Show("iftake", carried);
            BabySendEmpty(MSG_BABY_LIST_REQUEST);
            break;
        }
        case MSG_BABY_USE_ITEM_ACK: {
            uint8_t effect = 0;
            msg->ReadData(&effect, 1);
            if (msg->IsBad()) {
                MRV_LOG_WARNING("the baby item's result (11515) is short: ignored");
                return;
            }
            // The item sent, not whatever sits at its index since the list came again.
            switch (m_usedCode) {
                case 1120000:
                    Notice("恭喜您，宝宝已经精力充沛了");
                    break;
                case 1120003:
                    Notice("宝宝体力值回复了50点");
                    break;
                case 1120004:
                    Notice("宝宝体力值回复至100点");
                    break;
                case 1120005:
                    // The extra byte matters for this item alone: non-zero means the stamina went
                    // down, zero that it rose.
                    Notice(effect != 0 ? "宝宝吃坏肚子了，体力值减少了" : "宝宝体力值回复了20点");
                    break;
                default:
                    break;
            }
            // The item's count and the baby's stamina have both changed, and the panel learns the
            // new values just from these two lists.
            BabySendEmpty(MSG_BABY_ITEMS_REQUEST);
            BabySendEmpty(MSG_BABY_LIST_REQUEST);
            break;
        }
        default:
            break;
    }
}
