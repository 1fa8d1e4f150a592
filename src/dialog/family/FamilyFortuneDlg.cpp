#include "dialog/family/FamilyFortuneDlg.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "dialog/FeatureDialogLayout.h"
#include "dialog/family/FamilyDialog_local.h"
#include "gamedata/CodeText.h"
#include "gamedata/family/FamilyTimeText.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/GamePath.h"

using namespace familydlg;

namespace {

constexpr const char* BANK_LAYOUT       = "FamilyFortuneDlg\\FamilyFortuneDlg.xml";
constexpr const char* BANK_SHOP_FILE    = ".\\FamilyShop.dat";
constexpr uint32_t    BANK_LABEL_COLOUR = 0xFF6146C5;
constexpr uint32_t    BANK_PAGE_EFFECT  = 0xFF9D4A2D;
constexpr size_t      BANK_NAME_BYTES   = 16;
constexpr size_t      BANK_TIME_BYTES   = 21;
// A string of one byte, i32, a string of one byte; the purchases carry one more i32.
constexpr size_t BANK_DONATION_MIN_BYTES = 1 + 4 + 1;
constexpr size_t BANK_PURCHASE_MIN_BYTES = 1 + 4 + 4 + 1;

// Why the server refused a donation; another refusal shows nothing.
constexpr CodeText DONATION_REFUSALS[] = {
    {-1, "数据库错误"},
    {-2, "对不起，你拥有的M币不够"},
    {-3, "不是本家族成员或职能不符"},
};

int32_t BankFamilyId() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? local->familyId : -1;
}

void BankPageLook(int32_t button, bool ticked, uint32_t colour, bool current) {
    const std::string name = Named("CBNum%d", button);
    Check(name, ticked);
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(colour);
        label->SetOutlineColour(current ? BANK_PAGE_EFFECT : 0);
    }
}

std::string BankMoney(int32_t amount) {
    return std::to_string(amount) + Gbk(" M币");
}

// A bank list: its result (-1 the database's refusal, shown), a value the dialog does not use,
// and its counted records, each read by `readOne`; null when refused or short.
template <class Record, class ReadOne>
std::optional<std::vector<Record>> ReadBankList(CMsg& msg, size_t minBytes, const char* what,
                                                ReadOne readOne) {
    const int32_t result = Read<int32_t>(msg);
    if (Short(msg, what)) {
        return std::nullopt;
    }
    if (result != 0) {
        if (result == -1) {
            Box(1, "数据库错误");
        }
        return std::nullopt;
    }
    Read<int32_t>(msg);
    const int32_t n = Read<int32_t>(msg);
    if (!CountFits(msg, n, minBytes, what)) {
        return std::nullopt;
    }
    std::vector<Record> records(static_cast<size_t>(n));
    for (Record& r : records) {
        readOne(r);
    }
    if (Short(msg, what)) {
        return std::nullopt;
    }
    return records;
}

}  // namespace

std::optional<int32_t> ParseDonation(std::string_view text) {
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) {
            return std::nullopt;
        }
    }
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

CFamilyFortuneDlg::CFamilyFortuneDlg() = default;

CFamilyFortuneDlg::~CFamilyFortuneDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CFamilyFortuneDlg::Create() {
    if (!LoadFeatureDialog(*this, BANK_LAYOUT)) {
        return;
    }
    // Its wait box, opened below, has a root of the same name.
    SetRootWindow(Find<Ctl2D::CCtlWindow>(ROOT_WINDOW_NAME));
    Bind("BnLeaveFamFortune", [this] { Close(); });
    Bind("BnCloseFamFortune", [this] { Close(); });
    Bind("BnDonation", [this] { OnDonateClick(); });
    Bind("BnConfirm_inFortune", [this] { OnConfirmDonateClick(); });
    Bind("BnCancel_inFortune", [this] { OnCancelDonateClick(); });
    Show("BnPrimeInFortuneDlg", false);
    Show("BnNextInFortuneDlg", false);
    Bind("CBDonation", [this] { OnDonationTabClick(); });
    Bind("CBConsume", [this] { OnConsumeTabClick(); });
    Check("CBDonation", true);
    Check("CBConsume", false);
    Show("WinComeDown", false);
    Show("WinBG_Donation", true);
    Show("WinBG_Consume", false);
    if (auto* const edit = Find<Ctl2D::CCtlEdit>("Edit_HowMuch2ComeDown")) {
        edit->AddStyle(Ctl2D::CCtlEdit::STYLE_DIGITS);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    SetLabelText("LabelPlayerName_inFortuneDlg",
                 local != nullptr ? std::string(TextOf(local->nickname)) : std::string());
    SetLabelText("LabelFamName_inFortuneDlg",
                 local != nullptr ? std::string(TextOf(local->familyName)) : std::string());
    for (const char* name : {"LabelPlayerName_inFortuneDlg", "LabelFamName_inFortuneDlg",
                             "LabelFamCash_inFortuneDlg"}) {
        SetLabelColour(name, BANK_LABEL_COLOUR);
    }
    SetNumber("LabelFamCash_inFortuneDlg",
              g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.bank : 0);
    SetNumber("LabelMyMoney_inFortuneDlg", local != nullptr ? local->mMoney : 0);
    Enable("FamDonationList", false);
    Enable("FamConsumeList", false);
    for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
        SetLabelText(Named("CBNum%d", b), std::to_string(b + 1));
        BankPageLook(b, false, PAGE_DISABLED, false);
        Bind(Named("CBNum%d", b), [this, b] { OnPageButtonClick(b); });
    }
    BankPageLook(0, true, PAGE_CURRENT, true);
    m_page = 1;
    SendInt(MSG_FAMILY_DONATIONS_REQUEST, BankFamilyId(), 1);
    Wait();
    SendInt(MSG_FAMILY_PURCHASES_REQUEST, BankFamilyId(), 1);
    Wait();
    Show("FamDonationList", true);
    Show("FamConsumeList", false);
    LoadShopFile();
}

void CFamilyFortuneDlg::LoadShopFile() {
    const std::string root = GetGameRoot().string();
    const std::string full =
        root.empty() ? std::string(BANK_SHOP_FILE) : root + "\\" + BANK_SHOP_FILE;
    const std::optional<std::filesystem::path> found = FindGamePath(full);
    std::ifstream                              in;
    if (found) {
        in.open(*found, std::ios::binary);
    }
    if (!in) {
        MRV_LOG_WARNING("the family bank finds no %s; purchases show no item names",
                        BANK_SHOP_FILE);
        return;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ReadFamilyShopFile(bytes, m_shop);
}

std::string CFamilyFortuneDlg::GetItemName(int32_t item) const {
    size_t  section = 0;
    int32_t index   = 0;
    if (item >= 1 && item <= 200) {
        index = item - 1;
    } else if (item >= 201 && item < 701) {
        section = static_cast<size_t>((item - 101) / 100);
        index   = item - static_cast<int32_t>(section) * 100 - 101;
    } else {
        return {};
    }
    const std::vector<FamilyShopItem>& list = m_shop[section];
    return index >= 0 && static_cast<size_t>(index) < list.size()
               ? list[static_cast<size_t>(index)].name
               : std::string();
}

void CFamilyFortuneDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_FAMILY_DETAILS:
            OnFamilyInfoAck(*msg);
            break;
        case MSG_FAMILY_DONATIONS:
            OnDonationListAck(*msg);
            break;
        case MSG_FAMILY_PURCHASES:
            OnConsumeListAck(*msg);
            break;
        case MSG_FAMILY_DONATE_ACK:
            OnDonateAck(*msg);
            break;
        default:
            break;
    }
}

int32_t CFamilyFortuneDlg::ShownCount() const {
    return static_cast<int32_t>(m_tab == 1 ? m_donations.size() : m_purchases.size());
}

void CFamilyFortuneDlg::UpdatePageButtons() {
    const int32_t n = ShownCount();
    for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
        BankPageLook(b, false, PAGE_ENABLED, false);
    }
    if (n == 0) {
        for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
            Enable(Named("CBNum%d", b), false);
            BankPageLook(b, false, PAGE_DISABLED, false);
        }
        return;
    }
    const int32_t pages = (n + ROWS - 1) / ROWS;
    for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
        const bool on = b + 1 <= pages;
        Enable(Named("CBNum%d", b), on);
        BankPageLook(b, false, on ? PAGE_ENABLED : PAGE_DISABLED, false);
    }
    const int32_t current = (m_page - 1) % PAGE_BUTTONS;
    BankPageLook(current, true, PAGE_CURRENT, true);
}

void CFamilyFortuneDlg::FillPage() {
    const bool  donations = m_tab == 1;
    const char* shown     = donations ? "FamDonationList" : "FamConsumeList";
    auto* const rows      = Find<Ctl2D::CCtlReportList>(shown);
    if (rows != nullptr) {
        rows->DeleteAllItems();
    }
    for (int32_t i = 0; i < ROWS && rows != nullptr; ++i) {
        const size_t at = static_cast<size_t>((m_page - 1) * ROWS + i);
        if (donations && at < m_donations.size()) {
            const FamilyDonationRecord& r   = m_donations[at];
            const int32_t               row = rows->AddItem(r.donor.c_str());
            rows->SetItemText(row, 1, BankMoney(r.amount).c_str());
            rows->SetItemText(row, 2, FamilyTimeDisplay(r.time, false).c_str());
        } else if (!donations && at < m_purchases.size()) {
            const FamilyConsumeRecord& r   = m_purchases[at];
            const int32_t              row = rows->AddItem(r.buyer.c_str());
            // The item's name is joined to the text, never used as a format.
            rows->SetItemText(row, 1, (Gbk("购买") + GetItemName(r.item)).c_str());
            rows->SetItemText(row, 2, BankMoney(r.price).c_str());
            rows->SetItemText(row, 3, FamilyTimeDisplay(r.time, false).c_str());
        }
    }
    Show("FamDonationList", donations);
    Show("FamConsumeList", !donations);
    SetNumber("LabelFamCash_inFortuneDlg",
              g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.bank : 0);
}

void CFamilyFortuneDlg::OnPageButtonClick(int32_t button) {
    for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
        BankPageLook(b, false, PAGE_ENABLED, false);
    }
    m_page = button + 1;
    BankPageLook(button, true, PAGE_CURRENT, true);
    UpdatePageButtons();
    FillPage();
}

void CFamilyFortuneDlg::OnDonationTabClick() {
    Check("CBDonation", true);
    Check("CBConsume", false);
    Show("WinBG_Donation", true);
    Show("WinBG_Consume", false);
    m_tab  = 1;
    m_page = 1;
    UpdatePageButtons();
    FillPage();
}

void CFamilyFortuneDlg::OnConsumeTabClick() {
    Check("CBDonation", false);
    Check("CBConsume", true);
    Show("WinBG_Donation", false);
    Show("WinBG_Consume", true);
    m_tab  = 0;
    m_page = 1;
    UpdatePageButtons();
    FillPage();
}

void CFamilyFortuneDlg::OnDonateClick() {
    Show("WinComeDown", true);
    Enable("WinFamFortune", false);
    SetEditText("Edit_HowMuch2ComeDown", "");
    const CPlayerInfo* const local = LocalPlayerRecord();
    m_ownMoney                     = local != nullptr ? local->mMoney : 0;
    SetNumber("LabelMyMoney_inFortuneDlg", m_ownMoney);
}

void CFamilyFortuneDlg::OnCancelDonateClick() {
    Show("WinComeDown", false);
    Enable("WinFamFortune", true);
}

void CFamilyFortuneDlg::OnConfirmDonateClick() {
    const std::optional<int32_t> amount = ParseDonation(EditText("Edit_HowMuch2ComeDown"));
    if (!amount) {
        Box(1, "最少捐款1M币");
        return;
    }
    m_amount = *amount;
    CMsg          msg(MSG_FAMILY_DONATE);
    const int32_t family = BankFamilyId();
    msg.WriteData(&family, sizeof family);
    msg.WriteData(&m_amount, sizeof m_amount);
    CSecurityPassword::GetInstance().Send(msg, 1);
    Wait();
}

void CFamilyFortuneDlg::OnDonateAck(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    const int32_t money  = result == 0 ? Read<int32_t>(msg) : 0;
    if (Short(msg, "the donation answer")) {
        return;
    }
    CloseBox();
    GameEnableScreen(true);
    Show("WinComeDown", false);
    Enable("WinFamFortune", true);
    if (result != 0) {
        if (const char* const text = TextForCode(DONATION_REFUSALS, result)) {
            Box(1, text);
        }
        return;
    }
    Box(1, "捐献成功");
    m_ownMoney               = money;
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        local->mMoney = money;
    }
    SetNumber("LabelMyMoney_inFortuneDlg", money);
    CMsg name(MSG_FAMILY_BY_NAME);
    name << (local != nullptr ? std::string(TextOf(local->familyName)) : std::string());
    Send(name, 1);
    SendInt(MSG_FAMILY_DONATIONS_REQUEST, BankFamilyId(), 1);
    Wait();
}

void CFamilyFortuneDlg::OnDonationListAck(CMsg& msg) {
    auto records = ReadBankList<FamilyDonationRecord>(msg, BANK_DONATION_MIN_BYTES, "the donations",
                                                      [&msg](FamilyDonationRecord& r) {
                                                          r.donor  = ReadText(msg, BANK_NAME_BYTES);
                                                          r.amount = Read<int32_t>(msg);
                                                          r.time   = ReadText(msg, BANK_TIME_BYTES);
                                                      });
    if (!records) {
        return;
    }
    m_donations = std::move(*records);
    UpdatePageButtons();
    FillPage();
    CloseBox();
}

void CFamilyFortuneDlg::OnConsumeListAck(CMsg& msg) {
    auto records = ReadBankList<FamilyConsumeRecord>(msg, BANK_PURCHASE_MIN_BYTES, "the purchases",
                                                     [&msg](FamilyConsumeRecord& r) {
                                                         r.buyer = ReadText(msg, BANK_NAME_BYTES);
                                                         r.item  = Read<int32_t>(msg);
                                                         r.price = Read<int32_t>(msg);
                                                         r.time  = ReadText(msg, BANK_TIME_BYTES);
                                                     });
    if (!records) {
        return;
    }
    m_purchases = std::move(*records);
    UpdatePageButtons();
    FillPage();
    CloseBox();
}

void CFamilyFortuneDlg::OnFamilyInfoAck(CMsg& msg) {
    std::optional<FamilyDetails> details = ReadFamilyDetails(msg);
    if (!details || details->result != 0 || details->family.id != BankFamilyId() ||
        g_pFamilyMgr == nullptr) {
        return;
    }
    std::vector<FamilyMember> members    = std::move(g_pFamilyMgr->m_current.members);
    std::vector<FamilyMember> applicants = std::move(g_pFamilyMgr->m_current.applicants);
    std::string               notice     = g_pFamilyMgr->m_current.announcement;
    g_pFamilyMgr->m_current              = std::move(details->family);
    g_pFamilyMgr->m_current.members      = std::move(members);
    g_pFamilyMgr->m_current.applicants   = std::move(applicants);
    g_pFamilyMgr->m_current.announcement = std::move(notice);
}
