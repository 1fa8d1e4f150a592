#include "dialog/family/MessageBoardDlg.h"

#include <algorithm>

#include "dialog/FeatureDialogLayout.h"
#include "dialog/family/FamilyDialog_local.h"
#include "gamedata/family/FamilyTimeText.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/LocalTime.h"

using namespace familydlg;

namespace {

constexpr const char* BOARD_LAYOUT              = "MessageBoardDlg\\MessageBoardDlg.xml";
constexpr uint32_t    BOARD_PAGE_EFFECT         = 0xFF9D4A2D;
constexpr uint32_t    BOARD_REFRESH_INTERVAL_MS = 5000;
constexpr size_t      BOARD_AUTHOR_BYTES        = 16;
constexpr size_t      BOARD_TITLE_BYTES         = 191;
constexpr size_t      BOARD_TIME_BYTES          = 21;
constexpr size_t      BOARD_CONTENT_BYTES       = 4095;
// i32 id, i32, three empty strings, u8 pinned, empty string.
constexpr size_t BOARD_MESSAGE_MIN_BYTES = 4 + 4 + 1 + 1 + 1 + 1;

Ctl2D::CCtlReportList* BoardRows() {
    return Find<Ctl2D::CCtlReportList>("FamMesList");
}

void BoardPageLook(int32_t button, uint32_t colour, int32_t style) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(Named("PGRankNum%d", button))) {
        label->SetTextColour(colour);
        label->SetOutlineColour(style == 2 ? BOARD_PAGE_EFFECT : 0);
    }
}

uint8_t BoardLocalDuty() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? static_cast<uint8_t>(local->familyRole) : 0;
}

}  // namespace

std::vector<FamilyBoardMessage> OrderBoardMessages(std::vector<FamilyBoardMessage> messages) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const FamilyBoardMessage& a, const FamilyBoardMessage& b) {
                         if ((a.pinned != 0) != (b.pinned != 0)) {
                             return a.pinned != 0;
                         }
                         return a.id > b.id;
                     });
    return messages;
}

CMessageBoardDlg::CMessageBoardDlg() = default;

CMessageBoardDlg::~CMessageBoardDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CMessageBoardDlg::Create() {
    if (!LoadFeatureDialog(*this, BOARD_LAYOUT)) {
        return;
    }
    // Its wait box, opened below, has a root of the same name.
    SetRootWindow(Find<Ctl2D::CCtlWindow>(ROOT_WINDOW_NAME));
    for (const char* name : {"WinIsuue", "WinSearch", "WinReply", "LB_FMBdIsuue_Time",
                             "LB_FMBdReply_Time", "CancelPutter"}) {
        Show(name, false);
    }
    for (int32_t row = 0; row < ROWS; ++row) {
        Show(Named("LBSnPutter_%d", row), false);
    }
    Enable("putter", false);
    Enable("DelFamMes", false);
    for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
        Bind(Named("PGRankNum%d", b), [this, b] { OnPageButton(b); });
    }
    Bind("BnPrimeInMesBdDlg", [this] { OnPrevGroup(); });
    Bind("BnNextInMesBdDlg", [this] { OnNextGroup(); });
    Bind("putter", [this] { OnPin(true); });
    Bind("CancelPutter", [this] { OnPin(false); });
    Bind("DelFamMes", [this] { OnDelete(); });
    Bind("UpdataFamMes", [this] { OnRefresh(); });
    Bind("issue", [this] { OnWrite(); });
    Bind("SearchMotif", [this] { OnSearchOpen(); });
    Bind("BnIsuue_inIssueDlg", [this] { OnPost(); });
    Bind("BnReply_inReplyDlg", [this] { OnReply(); });
    Bind("BnSearch_inSearch", [this] { OnSearch(); });
    for (const auto& [button, window] : {std::pair{"BnCancel_inIssueDlg", "WinIsuue"},
                                         std::pair{"BnCancel_inReplyDlg", "WinReply"},
                                         std::pair{"BnCancel_inSearch", "WinSearch"}}) {
        Bind(button, [window = std::string(window)] {
            Enable("WinMessageBoard", true);
            Show(window, false);
        });
    }
    Bind("GetBack", [this] { Close(); });
    Bind("closeMB", [this] { Close(); });
    if (Ctl2D::CCtlReportList* const rows = BoardRows()) {
        rows->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnRowSelect(row); }));
        rows->m_onRowDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnRead(row); }));
    }
    for (const char* name : {"Edit_FMBdIssue_Content", "Edit_FMBdReply_Content"}) {
        if (auto* const edit = Find<Ctl2D::CCtlEdit>(name)) {
            edit->SetSingleLine(false);
        }
    }
    m_page        = 1;
    m_firstButton = 1;
    FillPage();
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        SetLabelText("LB_FMBdIsuue_Name", std::string(TextOf(local->nickname)));
    }
    RequestList();
}

void CMessageBoardDlg::RequestList() {
    Send(CMsg(MSG_FAMILY_BOARD_LIST_REQUEST), 1);
    Wait();
}

void CMessageBoardDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_FAMILY_BOARD_LIST:
            OnListPart(*msg);
            break;
        case MSG_FAMILY_BOARD_POSTED:
        case MSG_FAMILY_BOARD_PINNED:
        case MSG_FAMILY_BOARD_DELETED:
            OnResult(*msg);
            break;
        case MSG_FAMILY_BOARD_TEXT:
            OnText(*msg);
            break;
        default:
            break;
    }
}

void CMessageBoardDlg::OnListPart(CMsg& msg) {
    const int32_t count = Read<int32_t>(msg);
    const uint8_t more  = Read<uint8_t>(msg);
    if (!CountFits(msg, count, BOARD_MESSAGE_MIN_BYTES, "the board's list")) {
        return;
    }
    std::vector<FamilyBoardMessage> part(static_cast<size_t>(count));
    for (FamilyBoardMessage& m : part) {
        m.id     = Read<int32_t>(msg);
        m.second = Read<int32_t>(msg);
        m.author = ReadText(msg, BOARD_AUTHOR_BYTES);
        m.title  = ReadText(msg, BOARD_TITLE_BYTES);
        m.pinned = Read<uint8_t>(msg);
        m.time   = ReadText(msg, BOARD_TIME_BYTES);
    }
    if (Short(msg, "the board's list")) {
        return;
    }
    if (m_batchComplete != 0) {
        m_all.clear();
        m_batchComplete = 0;
    }
    AddPart(m_all, part, "the board's list");
    if (more != 0) {
        return;
    }
    m_batchComplete = 1;
    ShowList(m_all);
    ResetActions();
    CloseBox();
}

void CMessageBoardDlg::ShowList(std::vector<FamilyBoardMessage> records) {
    m_page        = 1;
    m_firstButton = 1;
    m_shown       = OrderBoardMessages(std::move(records));
    FillPage();
}

int32_t CMessageBoardDlg::PageCount() const {
    return (static_cast<int32_t>(m_shown.size()) + ROWS - 1) / ROWS;
}

void CMessageBoardDlg::FillPage() {
    const int32_t pages = PageCount();
    for (int32_t b = 0; b < PAGE_BUTTONS; ++b) {
        const std::string name   = Named("PGRankNum%d", b);
        const int32_t     number = m_firstButton + b;
        SetLabelText(name, std::to_string(number));
        const bool on = number <= pages;
        Enable(name, on);
        BoardPageLook(b,
                      number == m_page && on ? PAGE_CURRENT
                      : on                   ? PAGE_ENABLED
                                             : PAGE_DISABLED,
                      number == m_page && on ? 2 : 0);
    }
    Enable("BnPrimeInMesBdDlg", pages > 0 && m_firstButton > 1);
    Enable("BnNextInMesBdDlg", pages > 0 && m_firstButton + PAGE_BUTTONS - 1 < pages);
    Ctl2D::CCtlReportList* const rows = BoardRows();
    if (rows != nullptr) {
        rows->DeleteAllItems();
    }
    for (int32_t i = 0; i < ROWS; ++i) {
        const size_t at    = static_cast<size_t>((m_page - 1) * ROWS + i);
        const bool   there = at < m_shown.size();
        Show(Named("LBSnPutter_%d", i), there && m_shown[at].pinned != 0);
        if (!there || rows == nullptr) {
            continue;
        }
        const FamilyBoardMessage& m   = m_shown[at];
        const int32_t             row = rows->AddItem(std::to_string(at + 1).c_str());
        rows->SetItemText(row, 1, m.author.c_str());
        rows->SetItemText(row, 2, FamilyTitlePreview(m.title).c_str());
        rows->SetItemText(row, 3, FamilyTimeDisplay(m.time, true).c_str());
        rows->SetItemData(row, m.id);
    }
}

void CMessageBoardDlg::ResetActions() {
    Enable("DelFamMes", false);
    Show("putter", true);
    Enable("putter", false);
    Show("CancelPutter", false);
}

void CMessageBoardDlg::OnPageButton(int32_t button) {
    const int32_t number = m_firstButton + button;
    if (number > PageCount()) {
        return;
    }
    m_page = number;
    FillPage();
    ResetActions();
}

void CMessageBoardDlg::OnPrevGroup() {
    if (m_firstButton < PAGE_BUTTONS + 1) {
        return;
    }
    m_firstButton -= PAGE_BUTTONS;
    m_page = m_firstButton;
    FillPage();
    ResetActions();
}

void CMessageBoardDlg::OnNextGroup() {
    if (m_firstButton + PAGE_BUTTONS > PageCount()) {
        return;
    }
    m_firstButton += PAGE_BUTTONS;
    m_page = m_firstButton;
    FillPage();
    ResetActions();
}

int32_t CMessageBoardDlg::SelectedId() const {
    const Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("FamMesList");
    int32_t                            id   = 0;
    if (rows == nullptr || rows->GetCurSel() < 0 || !rows->GetItemData(rows->GetCurSel(), &id)) {
        return -1;
    }
    return id;
}

const FamilyBoardMessage* CMessageBoardDlg::FindMessage(int32_t id) const {
    const auto at = std::find_if(m_all.begin(), m_all.end(),
                                 [id](const FamilyBoardMessage& m) { return m.id == id; });
    return at != m_all.end() ? &*at : nullptr;
}

void CMessageBoardDlg::OnRowSelect(int32_t row) {
    Ctl2D::CCtlReportList* const rows = BoardRows();
    int32_t                      id   = 0;
    if (rows == nullptr || !rows->GetItemData(row, &id)) {
        return;
    }
    rows->SelectItem(row);
    const FamilyBoardMessage* const m      = FindMessage(id);
    const bool                      pinned = m != nullptr && m->pinned != 0;
    const bool                      office = BoardLocalDuty() != 0;
    Enable("DelFamMes", office);
    Show("CancelPutter", pinned);
    Enable("CancelPutter", pinned && office);
    Show("putter", !pinned);
    Enable("putter", !pinned && office);
}

void CMessageBoardDlg::OnPin(bool pin) {
    const int32_t id = SelectedId();
    if (id < 0) {
        return;
    }
    CMsg          msg(MSG_FAMILY_BOARD_PIN);
    const int32_t flag = pin ? 1 : 0;
    msg.WriteData(&id, sizeof id);
    msg.WriteData(&flag, sizeof flag);
    Send(msg, 1);
    Wait();
}

void CMessageBoardDlg::OnDelete() {
    const int32_t id = SelectedId();
    if (id < 0) {
        return;
    }
    SendInt(MSG_FAMILY_BOARD_DELETE, id, 1);
    Wait();
}

void CMessageBoardDlg::OnRefresh() {
    ILocalTime* const clock = g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime() : nullptr;
    if (clock == nullptr || !clock->IsElapsed(m_refreshStamp, BOARD_REFRESH_INTERVAL_MS, true)) {
        Box(1, "您的点击速度太快，请休息一下");
        m_refreshStamp = 0;
        return;
    }
    RequestList();
}

void CMessageBoardDlg::OnRead(int32_t row) {
    Ctl2D::CCtlReportList* const rows = BoardRows();
    int32_t                      id   = 0;
    if (rows == nullptr || !rows->GetItemData(row, &id)) {
        return;
    }
    rows->SelectItem(row);
    SendInt(MSG_FAMILY_BOARD_READ, id, 1);
    Wait();
    const FamilyBoardMessage* const m = FindMessage(id);
    m_openedTitle                     = m != nullptr ? m->title : std::string();
    ReadOnly("Edit_FMBdReply_Content", true);
    SetEditText("Edit_FMBdReply_Content", "");
    SetEditText("Edit_FMBdReply_Title", m_openedTitle);
    ReadOnly("Edit_FMBdReply_Title", true);
    std::string author;
    std::string time;
    rows->GetCellText(row, 1, &author);
    rows->GetCellText(row, 3, &time);
    SetLabelText("LB_FMBdReply_Name", author);
    SetLabelText("LB_FMBdReply_Time", time);
    Enable("WinMessageBoard", false);
    Show("WinReply", true);
}

void CMessageBoardDlg::OnWrite() {
    for (const char* name : {"Edit_FMBdIssue_Title", "Edit_FMBdIssue_Content"}) {
        SetEditText(name, "");
        ReadOnly(name, false);
    }
    Enable("WinMessageBoard", false);
    Show("WinIsuue", true);
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        SetLabelText("LB_FMBdIsuue_Name", std::string(TextOf(local->nickname)));
    }
}

void CMessageBoardDlg::OnReply() {
    Show("WinReply", false);
    const FamilyBoardMessage* const m = FindMessage(SelectedId());
    const std::string title           = FamilyReplyTitle(m != nullptr ? m->title : m_openedTitle);
    SetEditText("Edit_FMBdIssue_Title", title);
    ReadOnly("Edit_FMBdIssue_Title", true);
    SetEditText("Edit_FMBdIssue_Content", "");
    Show("WinIsuue", true);
}

void CMessageBoardDlg::OnPost() {
    const std::string title   = EditText("Edit_FMBdIssue_Title");
    const std::string content = EditText("Edit_FMBdIssue_Content");
    if (title.empty()) {
        Box(1, "请先输入标题");
        return;
    }
    if (content.empty()) {
        Box(1, "留言内容不能为空");
        return;
    }
    CMsg msg(MSG_FAMILY_BOARD_POST);
    msg << title << content;
    Send(msg, 1);
    Enable("WinMessageBoard", true);
    Show("WinIsuue", false);
    Wait();
}

void CMessageBoardDlg::OnSearchOpen() {
    Enable("WinMessageBoard", false);
    m_search.clear();
    SetEditText("Edit_FMBdSearch_Title", "");
    ResetActions();
    Show("WinSearch", true);
}

void CMessageBoardDlg::OnSearch() {
    m_search = EditText("Edit_FMBdSearch_Title");
    if (m_search.empty()) {
        Box(1, "请先输入标题");
        return;
    }
    std::vector<FamilyBoardMessage> matches;
    for (const FamilyBoardMessage& m : m_all) {
        if (FamilyTitleContains(m.title, m_search)) {
            matches.push_back(m);
        }
    }
    ShowList(std::move(matches));
    Enable("WinMessageBoard", true);
    Show("WinSearch", false);
}

void CMessageBoardDlg::OnResult(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (Short(msg, "the board's answer")) {
        return;
    }
    CloseBox();
    GameEnableScreen(true);
    const uint16_t id = msg.GetID();
    if (result == 0) {
        if (id != MSG_FAMILY_BOARD_POSTED) {
            ResetActions();
        }
        RequestList();
        return;
    }
    if (id == MSG_FAMILY_BOARD_PINNED) {
        Box(1, "对不起，您没有这项权限");
    } else if (result == -1) {
        Box(1, "数据库错误");
    } else if (id == MSG_FAMILY_BOARD_POSTED && result == 1) {
        Box(1, "家族留言条数已经达到你的家族留言板所能装载留言最大条数");
    } else if (id == MSG_FAMILY_BOARD_DELETED && result == 1) {
        Box(1, "不存在当前留言");
    } else if (id == MSG_FAMILY_BOARD_DELETED && result == 2) {
        Box(1, "传入参数错误");
    } else if (id == MSG_FAMILY_BOARD_DELETED && result == 3) {
        Box(1, "不是本家族成员或职能不符");
    }
}

void CMessageBoardDlg::OnText(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (Short(msg, "the board's message")) {
        return;
    }
    CloseBox();
    GameEnableScreen(true);
    if (result == 0) {
        const std::string text = ReadText(msg, BOARD_CONTENT_BYTES);
        if (!Short(msg, "the board's message")) {
            SetEditText("Edit_FMBdReply_Content", text);
        }
    } else if (result == 1) {
        Box(1, "不存在当前留言");
    } else if (result == 2) {
        Box(1, "传入参数错误");
    } else if (result == -1) {
        Box(1, "数据库错误");
    }
}
