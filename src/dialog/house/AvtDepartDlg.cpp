/*
 * Shows one dress item with four lines of text chosen by its part kind, and asks the server to
 * split it into materials. Create binds the controls, reads the table from the data pack and fills
 * the dialog, in that order, since the filling needs both the controls and the table. The split
 * button sends the item code once; the answer comes back through OnMsg, is read in full before
 * anything is shown, and then closes the dialog.
 */
#include "dialog/house/AvtDepartDlg.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/MemFile.h"
#include "system/PackFile.h"

namespace {

// Indexed by the material number in the server's reply, so the order must not change.
constexpr const char* DEPART_MATERIALS[CAvtDepartDlg::MATERIALS] = {
    "小麦",       "玫瑰花蜜",   "菊花蜜",   "牛奶",     "黑松露",   "小牛皮",   "小羊皮",
    "玻璃",       "铜片",       "卡纸",     "染色剂",   "万能火药", "浮云碎片", "质感绒布",
    "粘稠药水",   "神奇药水",   "天使丝线", "黄金粉末", "轻便粉末", "幻影粉末", "初级炼金石",
    "中级炼金石", "高级炼金石", "完璧石",   "保留石",   "好友徽章", "精灵之翼",
};
constexpr uint32_t DEPART_TEXT_COLOUR = 0xFFFFFFFF;

void AppendMaterialLine(std::string& text, uint8_t number, int32_t count) {
    if (number >= CAvtDepartDlg::MATERIALS) {
        MRV_LOG_WARNING("the split gave material %u, which has no name; not shown", number);
        return;
    }
    const std::string& name = Gbk(DEPART_MATERIALS[number]);
    char               line[64];
    std::snprintf(line, sizeof line, "\tX %d \n", count);
    text += name;
    text += line;
}

}  // namespace

CAvtDepartDlg::CAvtDepartDlg(int32_t itemCode, std::vector<CMyItem> items, int32_t selected)
    : m_itemCode(itemCode), m_items(std::move(items)), m_selected(selected) {}

CAvtDepartDlg::~CAvtDepartDlg() {
    // The announcement's box stays: it is what the player came for.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CAvtDepartDlg::Create() {
    BindControls();
    if (IsClosed()) {
        return;
    }
    LoadTable();
    FillItem();
}

void CAvtDepartDlg::BindControls() {
    // No state loads the house's pictures: the wardrobe opens it over the room.
    LoadUIPictures(PICTURES, "depart dialog");
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    m_show        = ui.FindControlAs<Ctl2D::CCtlAvtShow>("AvtDepartShow");
    m_name        = ui.FindControlAs<Ctl2D::CCtlLabel>("AvtName");
    m_limit       = ui.FindControlAs<Ctl2D::CCtlLabel>("TimeLimit");
    if (Ctl2D::CCtlEventSink* const depart = ui.FindControl("Depart")) {
        depart->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnDepartClick(); }));
    }
    if (Ctl2D::CCtlEventSink* const back = ui.FindControl("Back")) {
        back->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { Close(); }));
        SetCancelControl(back);
    }
    m_lines = ui.FindControlAs<Ctl2D::CCtlReportList>("AvtItemList");
}

// The current pack is a shared setting: it has to name Datas.bin before the Open, and it is
// switched to the UI pack on either path before FillItem shows the model. A missing table gives no
// rows, and the dialog still opens.
void CAvtDepartDlg::LoadTable() {
    SetCurrentPack("Datas.bin");
    CPackFile   file;
    const bool  opened = file.Open(TABLE);
    std::string text;
    if (opened) {
        text.resize(file.GetSize());
        // Cut to the bytes really read, so a short read leaves no zero bytes at the end; an empty
        // file is not read at all.
        text.resize(text.empty() ? 0 : file.Read(text.data(), static_cast<uint32_t>(text.size())));
        file.Close();
    } else {
        MRV_LOG_WARNING("%s is not in Datas.bin: the depart lines stay empty", TABLE);
    }
    SetCurrentPack("Datas\\UI.bin");  // the avatar view's pictures come from the UI pack
    m_table = ParseTable(text);
}

// Makes one row per line read, so a row's position is its line's, which FillItem looks up by part
// group. Empty fields are dropped and later ones move up: "7,,a" becomes "7" and "a".
CAvtDepartDlg::DepartTable CAvtDepartDlg::ParseTable(std::string_view text) {
    DepartTable       table;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');  // the line reader stops at it
    CMemFile file;
    file.Attach(buffer.data(), static_cast<uint32_t>(buffer.size()));
    char line[MEMFILE_LINE_BYTES];
    while (table.size() < TABLE_ROWS && file.ReadLine(line)) {
        std::vector<std::string> row;
        std::string_view         rest(line);
        while (!rest.empty() && row.size() < TABLE_COLUMNS) {
            const size_t comma = rest.find(',');
            if (comma != 0) {
                row.emplace_back(rest.substr(0, comma));
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        table.push_back(std::move(row));
    }
    return table;
}

// Turns the part kind into a table row by its last two digits: 150 gives 50 and so row 2, 251 and
// 57 give row 7, 312 gives row 12. Negative kinds are caught first because % keeps the sign.
int32_t CAvtDepartDlg::PartGroup(int32_t partKind) {
    if (partKind < 0) {
        return -1;
    }
    const int32_t group = partKind % 100;
    if (group == 50) {
        return 2;
    }
    return group == 51 || group == 57 ? 7 : group;
}

void CAvtDepartDlg::FillItem() {
    const int32_t                         group = PartGroup(FindDressInfo(m_itemCode).partKind);
    const std::vector<std::string>* const row =
        group >= 0 && static_cast<size_t>(group) < m_table.size()
            ? &m_table[static_cast<size_t>(group)]
            : nullptr;
    if (m_lines != nullptr) {
        m_lines->DeleteAllItems();
        // Column 0 is not shown. Four lines are added whatever the row holds, blank where it is
        // short or no row fits.
        for (size_t column = 1; column <= 4; ++column) {
            const bool    has = row != nullptr && column < row->size();
            const int32_t at  = m_lines->AddItem(has ? (*row)[column].c_str() : "");
            m_lines->SetCellColor(at, 0, ROW_COLOUR);
        }
    }
    if (m_show != nullptr) {
        m_show->ShowItem(m_itemCode, 0);
    }
    // A selection the list does not hold names nothing.
    const bool   known = m_selected >= 0 && static_cast<size_t>(m_selected) < m_items.size();
    const auto&  item  = known ? m_items[static_cast<size_t>(m_selected)] : CMyItem{};
    // The name is a fixed array that may be full without a closing zero, so the search for its end
    // is bounded by its size.
    const size_t bytes = known ? strnlen(item.name, sizeof item.name) : 0;
    if (m_name != nullptr) {
        m_name->SetText(std::string_view(item.name, bytes));
        m_name->SetTextColour(DEPART_TEXT_COLOUR);
    }
    if (m_limit != nullptr) {
        m_limit->SetText(Gbk("永久"));
        m_limit->SetTextColour(DEPART_TEXT_COLOUR);
    }
}

void CAvtDepartDlg::OnDepartClick() {
    // One split at a time: a second request could split a second item of the same code.
    if (m_departSent != 0) {
        return;
    }
    // Set before sending; only a complete reply clears it again.
    m_departSent = 1;
    CMsg           msg(MSG_ITEM_DEPART_REQUEST);
    const uint32_t code = static_cast<uint32_t>(m_itemCode);
    msg.WriteData(&code, sizeof code);
    GameSend(msg, 1);
}

void CAvtDepartDlg::OnMsg(CMsg* msg) {
    if (msg != nullptr && msg->GetID() == MSG_ITEM_DEPART_ACK) {
        OnDepartAck(*msg);
    }
}

// A success is ten bytes, the result and three pairs of number and count; any other result needs
// only its four. The pairs are read for result 0 alone, so a refusal is not taken for a short
// message.
void CAvtDepartDlg::OnDepartAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    std::array<Material, 3> materials{};
    if (result == 0) {
        for (Material& m : materials) {
            MsgReadByte(msg, m.number);
            MsgReadByte(msg, m.count);
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the item depart reply is short (%zu body bytes): ignored",
                        msg.GetBodySize());
        return;
    }
    m_departSent = 0;
    if (result == 0) {
        std::string text = Gbk("恭喜获得\n ");
        text += ResultText(materials);
        GameMessageBox(1, text);
    }
    // A refusal closes the dialog too, without a box.
    Close();
}

// Wings may come in more than one of the three slots, so they are added up and put last: counts of
// 1 and 3 give one line with 4. wingsSeen decides, not the sum, so a wing slot with count 0 still
// gets its line.
std::string CAvtDepartDlg::ResultText(const std::array<Material, 3>& materials) {
    std::string text;
    int32_t     wings     = 0;
    bool        wingsSeen = false;
    for (const Material& m : materials) {
        if (m.number == WINGS) {
            wings += m.count;
            wingsSeen = true;
        } else {
            AppendMaterialLine(text, m.number, m.count);
        }
    }
    if (wingsSeen) {
        AppendMaterialLine(text, WINGS, wings);
    }
    return text;
}
