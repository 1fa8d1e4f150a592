// The achievement page: the table of every achievement ("Effort.txt") marked with what the
// viewed player has reached (54121), a grid of twelve cells over it that scrolls, and six equip
// slots the local player fills (54122, answered by 54123) and empties (54124, 54125). Server
// values never index a control unchecked: a cell outside the twelve or a slot outside 1-6 is
// skipped.

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// Scoped around the SetBackground call in SetEffortPicture, so the picture names kept in
// m_effortPictures carry no folder.
constexpr const char* PICTURE_FOLDER  = "PlayerInformationDlg\\";
constexpr const char* EMPTY_PICTURE   = "empty.an";
// Code of the dress item whose icon stands in a cell for an achievement not yet reached, where its
// table row asks for one with showLocked.
constexpr int32_t     LOCKED_ICON     = 301104;
// An achievement key packs category and level as kind * 20 + level, so a category can hold at most
// 20 rows in ACHIEVEMENT_KINDS before its keys would run into the next one. Key 43, for example,
// is category 2, level 3.
constexpr int32_t     LEVELS_PER_KIND = 20;
constexpr const char* FULL_TEXT = "所装备的成就数已满，请先卸下当前装备的成就图标";
// A list entry at its shortest: key, an empty text, slot.
constexpr size_t LIST_ENTRY_MIN_BYTES = 4 + 1 + 1;

struct AchievementText {
    const char* title;
    const char* condition;
};
// The initializer_list does not own its elements. The table below has static storage, which keeps
// them alive for the whole run; a kind filled from a temporary list and kept would point at dead
// rows.
struct AchievementKind {
    const char*                            name;
    std::initializer_list<AchievementText> levels;
};

// Titles and conditions by category (key / 20) and level (key % 20).
const AchievementKind ACHIEVEMENT_KINDS[] = {
    {"时长类",
     {{"百日心", "结为情侣关系达到100天"}, {"贵族气质", "拥有总统套房级别爱的小屋达到100天"}}},
    {"数值类",
     {{"少年懵懂", "人物等级达到20级，段位等级达到10级"},
      {"意气风发", "人物等级达到100级，段位等级达到50级"},
      {"登峰造极", "人物等级达到190级，段位等级达到99级"},
      {"腰缠万贯", "拥有的G币达到1000万"},
      {"魅力", "魅力值达到最大"},
      {"幸运", "幸运值达到最大"},
      {"MVP", "MVP值达到最大"}}},
    {"宠物类",
     {{"初级怪物", "初级怪物中的任意一只达到50级"},
      {"中级怪物", "中级怪物中的任意一只达到50级"},
      {"高级怪物", "高级怪物中的任意一只达到50级"},
      {"怪物图鉴", "所有怪物图鉴亮起"}}},
    {"家族类",
     {{"家族荣誉度", "当天家族总荣誉度排名前3名家族成员"},
      {"家族人气度", "当天家族总人气度排名前3名家族成员"},
      {"家族勋章", "拥有全部家族勋章"}}},
    {"混合类",
     {{"星座勋章", "拥有全部星座勋章"},
      {"每日任务", "累计完成每日任务达到50个"},
      {"横幅达人", "刷横幅达到100次"},
      {"不稳定的心", "离婚达到10次"}}},
    {"种植类",
     {{"苹果", "种植神秘果树并收获后随机获得"},
      {"香蕉", "种植神秘果树并收获后随机获得"},
      {"樱桃", "种植神秘果树并收获后随机获得"},
      {"桃子", "种植神秘果树并收获后随机获得"}}},
    {"活动类",
     {{"活动1", "活动获得方式1"},
      {"活动2", "活动获得方式2"},
      {"活动3", "活动获得方式3"},
      {"活动4", "活动获得方式4"},
      {"活动5", "活动获得方式5"},
      {"活动6", "活动获得方式6"}}},
    {"狩猎类",
     {{"见习火枪手", "狩猎值达到240点"},
      {"初级狩猎者", "狩猎值达到960点"},
      {"雇佣猎头", "狩猎值达到3600点"},
      {"职业赏金猎人", "狩猎值达到11400点"},
      {"王牌赏金猎人", "狩猎值达到32400点"}}},
    {"宝宝类",
     {{"Baby成就LV.1", "宝宝等级达到5级时获得"},
      {"Baby成就LV.2", "宝宝等级达到12级时获得"},
      {"Baby成就LV.3", "宝宝等级达到20级时获得"},
      {"Baby成就LV.4", "宝宝等级达到32级时获得"},
      {"Baby成就LV.5", "宝宝等级达到45级时获得"}}},
    {"炼金类",
     {{"炼金成就LV.1", "成功合成1个炼金道具"},
      {"炼金成就LV.2", "成功合成10个炼金道具"},
      {"炼金成就LV.3", "成功合成15个炼金道具"}}},
    {"玩乐类", {{"弹头玩家", "成功使用50次僵尸弹头"}}},
    {"等级类", {{"闪耀195", "游戏等级达到195级"}}},
    {"活动类",
     {{"VIP徽章", "通过活动获得"},
      {"彩虹徽章", "通过活动获得"},
      {"和平徽章", "通过活动获得"},
      {"纪念徽章", "通过活动获得"},
      {"黄金徽章", "通过活动获得"},
      {"幸福徽章", "通过活动获得"},
      {"雨伞徽章", "通过活动获得"},
      {"守护天使1", "通过活动获得"},
      {"守护天使2", "通过活动获得"},
      {"守护天使3", "通过活动获得"}}},
    {"天使许愿类",
     {{"光天使的信徒", "光天使虔诚度达到过1500点"},
      {"暗天使的信徒", "暗天使虔诚度达到过1500点"},
      {"光明与黑暗的双子星", "光天使虔诚度和暗天使虔诚度都达到过1500点"},
      {"天使幸运星", "获得一次天使许愿的超级大奖"}}},
    {"好友类",
     {{"亲密值LV.1", "需要好友总亲密值300点"},
      {"亲密值LV.2", "需要好友总亲密值1000点"},
      {"亲密值LV.3", "需要好友总亲密值3000点"},
      {"亲密值LV.4", "需要好友总亲密值6000点"},
      {"亲密值LV.5", "需要好友总亲密值10000点"}}},
    {"搜集类", {{"圣诞狂人", "拥有3个圣诞老人饰品（7天以上的手杖，胡须，背包）"}}},
    {"商品类",
     {{"抢购新星", "成功抢购1次"},
      {"一锤定音", "累计成功抢购20次"},
      {"疯抢狂人", "累计成功抢购60次"}}},
};

// sscanf's "%d": blanks first, a sign and digits; false where no number starts or it overflows.
bool ScanNumber(std::string_view& line, int32_t& out) {
    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand
    // first.
    if (at < line.size() && line[at] == '+') {
        ++at;
    }
    const char* const first = line.data() + at;
    // On failure from_chars leaves out untouched, so a field that cannot be read keeps the default
    // its caller gave it.
    const auto [end, error] = std::from_chars(first, line.data() + line.size(), out);
    if (error != std::errc()) {
        return false;
    }
    // Only a successful read consumes text, which lets calls be chained along a line: "  12 7"
    // gives 12 and leaves " 7" for the next call.
    line.remove_prefix(static_cast<size_t>(end - line.data()));
    return true;
}

// Slots are numbered from 1 here, in the messages and in the entries. Both 0 (not worn) and the -1
// that m_effortSlot uses for no selection fail this test, so a caller may subtract 1 afterwards
// and get a control index from 0 to 5.
bool ValidSlot(int32_t slot) {
    return slot >= 1 && slot <= CPlayerInformationDlg::ACHIEVEMENT_SLOTS;
}

}  // namespace

// --- the table ----------------------------------------------------------------------------------

size_t CPlayerInformationDlg::ParseAchievementTable(std::string_view  text,
                                                    AchievementTable& table) {
    // Counts every line, blank and rejected ones included. The caller sizes the scroll range from
    // this number, not from the number of entries in the table.
    size_t lines = 0;
    while (!text.empty()) {
        const size_t     end  = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline, in which case the rest of the text is taken at once. A
        // newline at the very end adds no line: "a\nb\n" counts two.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++lines;
        AchievementEntry entry;
        int32_t          key      = 0;
        // The order of the columns in the file. The key comes second, after the position. Reading
        // stops at the first column that fails, and the later fields keep their defaults: "5 21
        // 301200" sets position 5, key 21 and the icon, and leaves fourth and showLocked alone.
        int32_t* const   fields[] = {&entry.position, &key, &entry.iconCode, &entry.fourth,
                                     &entry.showLocked};
        size_t           scanned  = 0;
        for (int32_t* const field : fields) {
            if (!ScanNumber(line, *field)) {
                break;
            }
            ++scanned;
        }
        // A line without a key would stand for key 0 and hide its real entry.
        if (scanned < 2) {
            continue;
        }
        // When two lines carry the same key, the later one replaces the earlier.
        table[key] = std::move(entry);
    }
    return lines;
}

void CPlayerInformationDlg::LoadAchievementTable() {
    // Clearing also drops the achieved marks, deadlines and worn slots that the replies wrote into
    // the entries, so the marks come back only with another achievement list.
    m_achievements.clear();
    // The current pack is a shared setting: each way out of this method has to reset it, the
    // failed open included, or later file lookups would still go to this pack.
    SetCurrentPack("Datas.bin");
    CPackFile file;
    if (!file.Open(ACHIEVEMENT_TABLE)) {
        ResetCurrentPack();
        MRV_LOG_WARNING("the achievement table %s is missing; the page stays empty",
                        ACHIEVEMENT_TABLE);
        return;
    }
    std::string    text(file.GetSize(), '\0');
    const uint32_t read = text.empty() ? 0 : file.Read(text.data(), file.GetSize());
    file.Close();
    ResetCurrentPack();
    // Cut to what was really read, so a short read does not leave zero bytes at the end to be
    // parsed as a further line.
    text.resize(read);
    const size_t lines = ParseAchievementTable(text, m_achievements);
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(C("Effort_scroll"))) {
        // The last scroll position still fills the grid: 50 lines give a maximum of 38, which
        // shows positions 38 to 49. With twelve lines or fewer the bar has nowhere to go.
        const int32_t maximum =
            lines > ACHIEVEMENT_CELLS ? static_cast<int32_t>(lines) - ACHIEVEMENT_CELLS : 0;
        bar->SetRange(0, maximum);
        // A position left from a longer table is pulled back into the new range.
        bar->SetPosition(std::clamp(bar->GetPosition(), 0, maximum));
    }
}

std::string CPlayerInformationDlg::BuildAchievementTip(int32_t key, const std::string& deadline) {
    // The literals pass through Gbk, while the deadline is appended as it is. It comes from the
    // list message, whose text was already cut as GBK.
    const std::string tail = Gbk("期限:") + deadline;
    const int32_t     kind = key / LEVELS_PER_KIND;
    // The sign needs its own test because division truncates towards zero: key -5 would give
    // category 0 and pass the upper check. With 17 categories, keys from 340 up get the deadline
    // alone.
    if (key < 0 || kind >= static_cast<int32_t>(std::size(ACHIEVEMENT_KINDS))) {
        return tail;
    }
    const AchievementKind& row   = ACHIEVEMENT_KINDS[kind];
    const size_t           level = static_cast<size_t>(key % LEVELS_PER_KIND);
    // A level past its category's rows keeps the category and the deadline.
    const AchievementText text =
        level < row.levels.size() ? row.levels.begin()[level] : AchievementText{"", ""};
    // Title, category, a blank line, condition, deadline. Key 21 is category 1, level 1, and so
    // shows the second title of the second category.
    return Gbk(text.title) + "\n" + Gbk(row.name) + "\n\n" + Gbk(text.condition) + "\n" + tail;
}

// --- replies ------------------------------------------------------------------------------------

bool CPlayerInformationDlg::ReadAchievementList(CMsg& msg, std::vector<AchievementRecord>& out) {
    int32_t unused = 0, count = 0;
    msg.ReadData(&unused, 4);
    msg.ReadData(&count, 4);
    // Checks the count against the bytes left before anything is allocated, so a huge count cannot
    // make the vector huge. Ten entries need at least 60 bytes. The product is taken in 64 bits
    // because a count near the 32-bit limit times 6 would not fit in 32.
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * LIST_ENTRY_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the achievement list promises %d entries in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return false;
    }
    out.assign(static_cast<size_t>(count), AchievementRecord{});
    for (AchievementRecord& record : out) {
        msg.ReadData(&record.key, 4);
        msg >> record.text;
        // The text is shortened on arrival, so the entry and the tip built from it only ever see
        // the limited length.
        record.text.resize(GbkFieldCut(record.text, ACHIEVEMENT_TEXT_MAX + 1));
        MsgReadByte(msg, record.slot);
    }
    // Entries can be longer than the minimum used above, so the body may still run out inside the
    // loop; this final test catches that.
    return !msg.IsBad();
}

void CPlayerInformationDlg::OnAchievementList(CMsg& msg) {
    // The whole body is read into a separate vector first, so a broken message leaves the table as
    // it was instead of half marked.
    std::vector<AchievementRecord> records;
    if (!ReadAchievementList(msg, records)) {
        Short(msg);
        return;
    }
    for (const AchievementRecord& record : records) {
        // A key that the table lacks gets a new entry here with default fields. A list only adds
        // marks: it does not reset achieved for keys it leaves out, and a slot of 0 leaves the
        // stored slot unchanged.
        AchievementEntry& entry = m_achievements[record.key];
        entry.achieved          = 1;
        entry.text              = record.text;
        if (ValidSlot(record.slot)) {
            entry.slot = record.slot;
        } else if (record.slot != 0) {
            MRV_LOG_WARNING("achievement %d is worn in slot %u, which does not exist", record.key,
                            record.slot);
        }
    }
    RefreshAchievementPage();
}

// The wear and take-off answers: {i32 result; 0: i32 key, u8 slot}; false for a refusal, a
// short body or a slot that does not exist.
bool CPlayerInformationDlg::ReadAchievementSlotAnswer(CMsg& msg, int32_t& key, uint8_t& slot) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    // result starts at 0, which is also the code for success, so a short body has to be ruled out
    // before the value is looked at.
    if (Short(msg) || result != 0) {
        return false;
    }
    msg.ReadData(&key, 4);
    MsgReadByte(msg, slot);
    return !Short(msg) && ValidSlot(slot);
}

void CPlayerInformationDlg::OnAchievementEquipped(CMsg& msg) {
    int32_t key  = 0;
    uint8_t slot = 0;
    if (!ReadAchievementSlotAnswer(msg, key, slot)) {
        return;
    }
    // The entry changes only now, on the accepted answer; SendEquip leaves it alone.
    m_achievements[key].slot = slot;
    RefreshAchievementPage();
}

void CPlayerInformationDlg::OnAchievementUnequipped(CMsg& msg) {
    int32_t key  = 0;
    uint8_t slot = 0;
    if (!ReadAchievementSlotAnswer(msg, key, slot)) {
        return;
    }
    // The two pictures are emptied by hand because RefreshAchievementPage draws only slots that
    // some entry wears and does not clear the others. Slot 3 belongs to the controls ending in 2.
    SetEffortPicture("AvtEqipEffort", slot - 1, -1);
    SetEffortPicture("PosEqipEffort", slot - 1, -1);
    m_achievements[key].slot = 0;
    RefreshAchievementPage();
}

// --- the page -----------------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CPlayerInformationDlg::EffortControl(const char* prefix,
                                                           int32_t     index) const {
    // Builds names such as "BtnEffort7". The index is not checked here, so callers keep it within
    // the grid or the slots, and they test the result before using it.
    return C(prefix + std::to_string(index));
}

// The icon of a dress item, or "empty.an" for -1.
void CPlayerInformationDlg::SetEffortPicture(const char* prefix, int32_t index, int32_t iconCode) {
    const std::string name = prefix + std::to_string(index);
    // -1 must not reach FindDressInfo as if it were an item code.
    const std::string picture =
        iconCode == -1 ? EMPTY_PICTURE : FindDressInfo(iconCode).pictureName;
    // Recorded even if the control does not exist, so GetEffortPicture reports what was asked for.
    // An item without a picture name is stored as an empty string, although the control then shows
    // EMPTY_PICTURE.
    m_effortPictures[name] = picture;
    if (auto* const view = dynamic_cast<Ctl2D::CCtlStatic*>(C(name))) {
        const CPicFolderScope folder(PICTURE_FOLDER);
        view->SetBackground(picture.empty() ? EMPTY_PICTURE : picture.c_str(), nullptr);
    }
}

const std::string& CPlayerInformationDlg::GetEffortPicture(const std::string& control) const {
    // Gives the returned reference something lasting to bind to when the name has no picture yet.
    // A reference to a found name shows later changes made by SetEffortPicture.
    static const std::string none;
    const auto               at = m_effortPictures.find(control);
    return at != m_effortPictures.end() ? at->second : none;
}

void CPlayerInformationDlg::RefreshAchievementPage() {
    // Every cell goes back to released, disabled and without a tip; the walk below then enables
    // only the cells of achieved entries.
    for (int32_t i = 0; i < ACHIEVEMENT_CELLS; ++i) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(EffortControl("BtnEffort", i))) {
            button->SetPressed(false);
            button->Enable(false);
        }
        if (Ctl2D::CCtlEventSink* const tip = EffortControl("AvtEffortTip", i)) {
            tip->SetTipText("");
        }
    }
    Enable("EffortOk", false);
    // After a scroll or a reply the same cell may stand for another achievement, so the selection
    // is dropped and EffortOk stays off until the next click.
    m_effortCell = -1;

    int32_t skipped = 0;
    int32_t walked  = 0;
    for (const auto& [key, entry] : m_achievements) {
        // m_effortFirst serves twice: as the number of entries passed over here, and as the
        // position that falls on cell 0 further down.
        if (skipped < m_effortFirst) {
            ++skipped;
            continue;
        }
        const std::string tip   = BuildAchievementTip(key, entry.text);
        // Only the first twelve entries after the skipped ones may fill cells. The walk still goes
        // on to the end, because an achievement worn in a slot may lie below the visible window.
        const bool        first = walked < ACHIEVEMENT_CELLS;
        ++walked;
        if (first) {
            // The table's position may lie anywhere in 32 bits: the difference is taken wide.
            const int64_t wide = int64_t{entry.position} - m_effortFirst;
            // Clamping to -1 and 12 turns any far position into a value just outside the grid, so
            // the narrowing to 32 bits cannot wrap into a real cell. Position 27 with
            // m_effortFirst at 24 lands in cell 3.
            const auto    cell =
                static_cast<int32_t>(std::clamp<int64_t>(wide, -1, ACHIEVEMENT_CELLS));
            if (cell >= 0 && cell < ACHIEVEMENT_CELLS) {
                if (Ctl2D::CCtlEventSink* const holder = EffortControl("AvtEffortTip", cell)) {
                    holder->SetTipText(tip);
                }
                if (entry.achieved == 0) {
                    // The button stays disabled from the reset above, but the tip is already set,
                    // so a player can still read the condition of an achievement not yet reached.
                    SetEffortPicture("AvtEffort", cell, entry.showLocked != 0 ? LOCKED_ICON : -1);
                } else {
                    if (Ctl2D::CCtlEventSink* const button = EffortControl("BtnEffort", cell)) {
                        button->Enable(true);
                    }
                    SetEffortPicture("AvtEffort", cell, entry.iconCode);
                }
            }
        }
        // Inside the window an entry must also be achieved to appear in a slot; below it the slot
        // number alone decides.
        if (!ValidSlot(entry.slot) || (first && entry.achieved == 0)) {
            continue;
        }
        const int32_t slot = entry.slot - 1;
        if (Ctl2D::CCtlEventSink* const button = EffortControl("BtnEqipEffort", slot)) {
            button->Enable(true);
            button->SetTipText(tip);
        }
        SetEffortPicture("AvtEqipEffort", slot, entry.iconCode);
        SetEffortPicture("PosEqipEffort", slot, entry.iconCode);
    }
}

CPlayerInformationDlg::AchievementSlot CPlayerInformationDlg::FindFreeAchievementSlot() const {
    AchievementSlot                         found;
    // One element more than there are slots, so the slot number indexes it directly; element 0 is
    // unused.
    std::array<bool, ACHIEVEMENT_SLOTS + 1> used{};
    // m_effortCell counts from 1 while positions start at the cell's zero-based offset, hence the
    // -1. The fourth cell with m_effortFirst at 24 gives 24 + 4 - 1 = 27.
    const int32_t                           selected = m_effortFirst + m_effortCell - 1;
    for (const auto& [key, entry] : m_achievements) {
        if (m_effortCell != -1 && entry.position == selected) {
            found.key = key;
        }
        if (ValidSlot(entry.slot)) {
            used[entry.slot] = true;
        }
    }
    // The lowest free number wins: with 1, 2 and 4 worn the answer is 3. When all six are taken,
    // found.slot keeps its initial value, which callers compare with ACHIEVEMENT_SLOT_FULL; a key
    // not found likewise keeps the value they compare with -1.
    for (int32_t slot = 1; slot <= ACHIEVEMENT_SLOTS; ++slot) {
        if (!used[static_cast<size_t>(slot)]) {
            found.slot = slot;
            break;
        }
    }
    return found;
}

void CPlayerInformationDlg::SendEquip(int32_t key, int32_t slot) {
    // The body is a four-byte key followed by a one-byte slot counted from 1, in that order. The
    // page is redrawn when OnAchievementEquipped gets the answer.
    CMsg msg(MSG_ACHIEVEMENT_EQUIP);
    msg.WriteData(&key, 4);
    MsgWriteByte(msg, static_cast<uint32_t>(slot));
    Send(msg, 1);
}

void CPlayerInformationDlg::OnEffortOk() {
    if (m_effortCell == -1) {
        return;
    }
    const AchievementSlot free = FindFreeAchievementSlot();
    // Tested before the key, so with all slots taken the note appears even if the selected cell is
    // empty.
    if (free.slot == ACHIEVEMENT_SLOT_FULL) {
        // A note with OK: nothing listens for its answer.
        if (UI() != nullptr) {
            UI()->OpenMessageBox(3, 0, 0, 0);
            UI()->SetMessageString(Gbk(FULL_TEXT));
        }
        return;
    }
    if (free.key != -1) {  // an empty cell has nothing to wear
        SendEquip(free.key, free.slot);
    }
}

void CPlayerInformationDlg::OnEffortCell(int32_t cell, bool doubleClick) {
    if (cell < 0 || cell >= ACHIEVEMENT_CELLS) {
        return;
    }
    if (doubleClick) {
        if (!IsLocalPlayerShown()) {
            return;
        }
        // The record in that cell, among the twelve the grid shows.
        const AchievementEntry* found = nullptr;
        int32_t                 key   = 0;
        int32_t                 index = 0;
        for (const auto& [k, entry] : m_achievements) {
            if (index++ < m_effortFirst) {
                continue;
            }
            // index has already been raised for this entry. With m_effortFirst at 5, the twelfth
            // shown entry gives 17 - 5 = 12 and is still searched; the next gives 13 and ends the
            // loop.
            if (index - m_effortFirst > ACHIEVEMENT_CELLS) {
                break;
            }
            if (int64_t{entry.position} - m_effortFirst == cell) {
                found = &entry;
                key   = k;
                break;
            }
        }
        if (found == nullptr || found->achieved == 0) {
            return;
        }
        // With a slot selected by an earlier click, a double click takes off what is worn there;
        // only without one does it put the cell's achievement on.
        if (m_effortSlot != -1) {
            CMsg msg(MSG_ACHIEVEMENT_UNEQUIP);
            MsgWriteByte(msg, static_cast<uint32_t>(m_effortSlot));
            Send(msg, 1);
            return;
        }
        // Stored counting from 1, in the form FindFreeAchievementSlot expects. Only its slot is
        // used here, since the key was found above.
        m_effortCell               = cell + 1;
        const AchievementSlot free = FindFreeAchievementSlot();
        if (free.slot == ACHIEVEMENT_SLOT_FULL) {
            if (UI() != nullptr) {
                UI()->OpenMessageBox(3, 0, 0, 0);
                UI()->SetMessageString(Gbk(FULL_TEXT));
            }
            return;
        }
        SendEquip(key, free.slot);
        return;
    }
    for (int32_t i = 0; i < ACHIEVEMENT_CELLS; ++i) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(EffortControl("BtnEffort", i))) {
            button->SetPressed(i == cell);
        }
    }
    for (int32_t i = 0; i < ACHIEVEMENT_SLOTS; ++i) {
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(EffortControl("BtnEqipEffort", i))) {
            button->SetPressed(false);
        }
    }
    m_effortCell = cell + 1;
    if (!IsLocalPlayerShown()) {
        Enable("EffortOk", false);
        Enable("EffortUninstall", false);
        return;
    }
    const int32_t position = m_effortFirst + cell;
    const auto    at =
        std::find_if(m_achievements.begin(), m_achievements.end(),
                     [position](const auto& row) { return row.second.position == position; });
    // A worn achievement selects its own slot, so the take-off button knows which number to send.
    // The two buttons exclude each other: a worn cell offers taking off, another cell offers
    // putting on.
    if (at != m_achievements.end() && at->second.achieved != 0 && ValidSlot(at->second.slot)) {
        m_effortSlot = at->second.slot;
        Enable("EffortOk", false);
        Enable("EffortUninstall", true);
    } else {
        m_effortSlot = -1;
        Enable("EffortOk", true);
        Enable("EffortUninstall", false);
    }
}

void CPlayerInformationDlg::OnEffortSlot(int32_t slot) {
    if (slot < 0 || slot >= ACHIEVEMENT_SLOTS) {
        return;
    }
    for (int32_t i = 0; i < ACHIEVEMENT_CELLS; ++i) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(EffortControl("BtnEffort", i))) {
            button->SetPressed(false);
        }
    }
    for (int32_t i = 0; i < ACHIEVEMENT_SLOTS; ++i) {
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(EffortControl("BtnEqipEffort", i))) {
            // Has to run before m_effortSlot changes, since the old value tells a new selection
            // from a second click. The parameter counts from 0 and the field from 1: clicking
            // index 2 stores 3, and clicking it again finds 3 and releases the button.
            button->SetPressed(i == slot && m_effortSlot != slot + 1);
        }
    }
    if (m_effortSlot == slot + 1) {
        Enable("EffortOk", false);
        Enable("EffortUninstall", false);
        m_effortSlot = -1;
        return;
    }
    m_effortSlot = slot + 1;
    Enable("EffortOk", false);
    if (IsLocalPlayerShown()) {
        Enable("EffortUninstall", true);
        // Cell and slot are not selected together: with the slot chosen, a later OnEffortOk finds
        // no cell and sends nothing.
        m_effortCell = -1;
    } else {
        Enable("EffortUninstall", false);
    }
}

void CPlayerInformationDlg::OnEffortScroll(Ctl2D::CCtlEventSink*, int32_t position) {
    if (position != m_effortFirst) {
        // Negative positions become 0, as m_effortFirst is used as a count of entries to skip. The
        // refresh then also drops the cell selection.
        m_effortFirst = std::max(position, 0);
        RefreshAchievementPage();
    }
}

// --- controls -----------------------------------------------------------------------------------

void CPlayerInformationDlg::CreateAchievements() {
    Find("EffortStat");
    Find("SkillStat");
    Show("SkillStat", false);
    Enable("SkillStat", false);
    Bind("SkillBtn", &CPlayerInformationDlg::OnSkillTabClick);
    Bind("EffortBtn", &CPlayerInformationDlg::OnEffortTabClick);
    Bind("EffortOk", &CPlayerInformationDlg::OnEffortEquipClick);
    Enable("EffortOk", false);
    Bind("EffortUninstall", &CPlayerInformationDlg::OnEffortUnequipClick);
    Enable("EffortUninstall", false);
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("Effort_scroll"))) {
        bar->m_onPosition.Add(NewDelegate(this, &CPlayerInformationDlg::OnEffortScroll));
    }
    for (int32_t i = 0; i < ACHIEVEMENT_SLOTS; ++i) {
        Findf("PosEqipEffort%d", i);
        Findf("AvtEqipEffort%d", i);
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Findf("BtnEqipEffort%d", i))) {
            button->Enable(false);
            // i is captured by value, so each button keeps its own zero-based index after the loop
            // ends. The delegate also holds a plain this pointer, so the dialog must outlive these
            // callbacks.
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, i](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnEffortSlot(i); }));
        }
    }
    for (int32_t i = 0; i < ACHIEVEMENT_CELLS; ++i) {
        Findf("AvtEffort%d", i);
        Findf("AvtEffortTip%d", i);
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Findf("BtnEffort%d", i))) {
            button->Enable(false);
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, i](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnEffortCell(i, false); }));
            button->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, i](Ctl2D::CCtlEventSink*, int32_t) { OnEffortCell(i, true); }));
        }
    }
    // Nothing is selected and the grid starts at the top. Loading comes last because it sets the
    // range of the scroll bar looked up above.
    m_effortFirst = 0;
    m_effortCell  = -1;
    m_effortSlot  = -1;
    LoadAchievementTable();
}

// The skill and achievement pages share the tab: one shows, the other hides.
void CPlayerInformationDlg::ShowEffortPage(bool effort) {
    ShowEnableUIControl("SkillStat", !effort);
    ShowEnableUIControl("EffortStat", effort);
    SetUIButtonPressed("EffortBtn", effort);
    SetUIButtonPressed("SkillBtn", !effort);
}

void CPlayerInformationDlg::OnSkillTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ShowEffortPage(false);
}

void CPlayerInformationDlg::OnEffortTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ShowEffortPage(true);
}

void CPlayerInformationDlg::OnEffortEquipClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnEffortOk();
}

void CPlayerInformationDlg::OnEffortUnequipClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Without a selection m_effortSlot is -1, which would otherwise be cut to a byte and sent as a
    // slot.
    if (!ValidSlot(m_effortSlot)) {
        return;
    }
    // Switched off at once, ahead of the answer. A refresh enables only slots that an entry wears,
    // so the button stays off once the slot has been emptied.
    Enable("BtnEqipEffort" + std::to_string(m_effortSlot - 1), false);
    CMsg msg(MSG_ACHIEVEMENT_UNEQUIP);
    MsgWriteByte(msg, static_cast<uint32_t>(m_effortSlot));
    Send(msg, 1);
}
