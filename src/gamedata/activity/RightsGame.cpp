#include "gamedata/activity/RightsGame.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "gamedata/CodeText.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The smallest wire size of a list entry: its integers and an empty text's NUL per text.
constexpr size_t SERVANT_MIN_BYTES = 4 + 1;
constexpr size_t ENTRY_MIN_BYTES   = 4 + 1;
constexpr size_t FRIEND_MIN_BYTES  = 1 + 1;

constexpr int32_t OWN_TWO_NAMES_TYPE  = 4;
constexpr int32_t NEWS_TWO_NAMES_LAST = 9;
constexpr int32_t NEWS_SWAPPED_TYPE   = 9;

// The own log, by type 1..50; arguments: 'f' the first name, 's' the second, 'n' the noble.
struct LineFormat {
    const char* text;
    const char* args;
};
constexpr LineFormat OWN_LINES[] = {
    {"【迷惑】%s成功迷惑你成为他的侍从。", "f"},
    {"【迷惑】你成功迷惑%s成为你的侍从。", "f"},
    {"【解救】你大发慈悲解救了奄奄一息的%s。", "f"},
    {"【解救】%s解救了你的侍从%s。", "sf"},
    {"【释放】你大发慈悲释放了你的侍从%s", "f"},
    {"【释放】%s大发慈悲释放了你", "f"},
    {"【脱离】%s撅着屁股干满48小时，终于脱离你的魔爪。", "f"},
    {"【脱离】你撅着屁股干满48小时，终于脱离%s的魔爪。", "f"},
    {"【解救】%s大发慈悲解救了奄奄一息的你。", "f"},
    {"%s", "f"},
    {"【互动】你手握板砖，悄悄溜到%s身后，一砖撂倒他。你经验+1000", "f"},
    {"【互动】你让%s为你做足底按摩，他被熏得半死。你经验+1000", "f"},
    {"【互动】你派%s去做家教，辅导的学生差500分考进清华。你经验+1000", "f"},
    {"【互动】你大发慈悲请%s吃东西，窝窝头就这米汤吃。你经验+1000", "f"},
    {"【互动】你派%s挑大粪，他一不小心滑倒在粪池。你经验+1000", "f"},
    {"【互动】你请%s看恐怖电影，吓的他屁滚尿流。你经验+1000", "f"},
    {"【互动】你带%s游山玩水，途中扔下他，害的他花了三天三夜才找到回家的路。你经验+1000", "f"},
    {"【互动】你给%s吃过期的剩菜剩饭，害得他在厕所蹲了一天。你经验+1000", "f"},
    {"【互动】你从背后吓%s一跳，他昏厥2小时。你经验+1000", "f"},
    {"【互动】你给%s吃抹了牙膏的夹心饼干，他口吐白沫。你经验+1000", "f"},
    {"【互动】你在%s的鞋子里放了一只蟑螂，他吓的魂飞魄散。你经验+1000", "n"},
    {"【互动】你趁%s不在家，给他的哈士奇毛剃光精光，他看到后哭了一整天。你经验+1000", "n"},
    {"【互动】你在%s大餐里下了泻药，害的他一天奔四五次厕所。你经验+1000", "n"},
    {"【互动】你送%s一束鲜花，害的他花粉过敏。你经验+1000", "n"},
    {"【互动】你给%s哼了首小曲儿，五音不全，害的他暂时性失聪。你经验+1000", "n"},
    {"【互动】你为%s洗衣，他的衣服上多了几个破洞。你经验+1000", "n"},
    {"【互动】你为%s拖地，没擦干地上的水，他回家后栽了个跟头。你经验+1000", "n"},
    {"【互动】你当着邻居的面大口破骂%s，害的他颜面尽失。你经验+1000", "n"},
    {"【互动】你为%s放洗澡水，他烫掉一层皮。你经验+1000", "n"},
    {"【互动】你为%s大扫除，屋里尘土飞扬，主人咳得上气不接下气。你经验+1000", "n"},
    {"【互动】%s手握板砖，悄悄溜到你身后，一砖撂倒你。%s经验+1000", "ff"},
    {"【互动】%s让你为他做足底按摩，你被熏得半死。%s经验+1000", "ff"},
    {"【互动】%s派你去做家教，辅导的学生差500分考进清华。%s经验+1000", "ff"},
    {"【互动】%s大发慈悲请你吃东西，窝窝头就这米汤吃。%s经验+1000", "ff"},
    {"【互动】%s派你挑大粪，你一不小心滑倒在粪池。%s经验+1000", "ff"},
    {"【互动%s请你看恐怖电影，吓的你屁滚尿流。%s经验+1000", "ff"},
    {"【互动】%s带你游山玩水，途中扔下你，害的你花了三天三夜才找到回家的路。%s经验+1000", "ff"},
    {"【互动】%s给你吃过期的剩菜剩饭，害得你在厕所蹲了一天。%s经验+1000", "ff"},
    {"【互动】%s从背后吓你一跳，你昏厥2小时。%s经验+1000", "ff"},
    {"【互动】%s给你吃抹了牙膏的夹心饼干，你口吐白沫。%s经验+1000", "ff"},
    {"【互动】%s在你的鞋子里放了一只蟑螂，你吓的魂飞魄散。%s经验+1000", "ff"},
    {"【互动】%s趁你不在家，给你的哈士奇毛剃光精光，你看到后哭了一整天。%s经验+1000", "ff"},
    {"【互动】%s在你大餐里下了泻药，害的你一天奔四五次厕所。%s经验+1000", "ff"},
    {"【互动】%s送你一束鲜花，害的你花粉过敏。%s经验+1000", "ff"},
    {"【互动】%s给你哼了首小曲儿，五音不全，害的你暂时性失聪。%s经验+1000", "ff"},
    {"【互动】%s为你洗衣，你的衣服上多了几个破洞。%s经验+1000", "ff"},
    {"【互动】%s为你拖地，没擦干地上的水，你回家后栽了个跟头。%s经验+1000", "ff"},
    {"【互动】%s当着邻居的面大口破骂你，害的你颜面尽失。%s经验+1000", "ff"},
    {"【互动】%s为你放洗澡水，你烫掉一层皮。%s经验+1000", "ff"},
    {"【互动】%s为你大扫除，屋里尘土飞扬，你咳得上气不接下气。%s经验+1000", "ff"},
};

constexpr LineFormat NEWS_LINES[] = {
    {"【迷惑】你的好友%s被%s迷惑成为他的侍从。", "fs"},
    {"【迷惑】你的好友%s成功迷惑%s成为他的侍从。", "fs"},
    {"%s", "f"},
    {"【解救】你的好友%s大发慈悲解救了%s。", "fs"},
    {"【释放】你的好友%s大发慈悲释放了%s", "fs"},
    {"【释放】你大发慈悲释放了你的侍从%s", "f"},
    {"【脱离】你的好友%s你撅着屁股干满48小时，终于脱离%s的魔爪。", "fs"},
    {"【脱离】你好友%s的奴隶%s撅着屁股干满48小时，终于脱离他的魔爪。", "fs"},
    {"【解救】%s大发慈悲解救了奄奄一息的%s。", "fs"},
};

// Fills each "%s" of a GBK format in turn with the next argument, as plain text.
std::string FillNames(const std::string& format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto        arg = args.begin();
    size_t      pos = 0;
    for (;;) {
        const size_t at = format.find("%s", pos);
        if (at == std::string::npos) {
            break;
        }
        out.append(format, pos, at - pos);
        if (arg != args.end()) {
            out.append(*arg++);
        }
        pos = at + 2;
    }
    out.append(format, pos, std::string::npos);
    return out;
}

std::string Line(const LineFormat& line, const std::string& first, const std::string& second,
                 const std::string& noble) {
    std::string_view picked[2];
    size_t           n = 0;
    for (const char* a = line.args; *a != 0 && n < 2; ++a) {
        picked[n++] = *a == 'f'   ? std::string_view(first)
                      : *a == 's' ? std::string_view(second)
                                  : std::string_view(noble);
    }
    return n == 1 ? FillNames(Gbk(line.text), {picked[0]})
                  : FillNames(Gbk(line.text), {picked[0], picked[1]});
}

std::string FormatInt(const char* utf8, int32_t value) {
    const std::string& format = Gbk(utf8);
    const size_t       at     = format.find("%d");
    if (at == std::string::npos) {
        return format;
    }
    return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

void ReadText(CMsg& msg, std::string& out) {
    std::string text;
    msg >> text;
    out = GbkTruncate(text, CRightsGame::TEXT_BYTES);
}

// A count the remaining body can hold at `minBytes` an entry; logged when not.
bool CountFits(const CMsg& msg, int32_t count, size_t minBytes, const char* what) {
    if (msg.IsBad()) {
        return false;
    }
    if (count < 0 || static_cast<uint64_t>(count) * minBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("the nobles game's %s promises %d entries in %zu bytes; ignored", what,
                        count, msg.GetRemaining());
        return false;
    }
    return true;
}

bool Short(const CMsg& msg, const char* what) {
    if (!msg.IsBad()) {
        return false;
    }
    MRV_LOG_WARNING("the nobles game's %s is shorter than its fields; ignored", what);
    return true;
}

int32_t Dec(int32_t value) {
    return value > INT32_MIN ? value - 1 : value;
}
int32_t Inc(int32_t value) {
    return value < INT32_MAX ? value + 1 : value;
}

constexpr int32_t SHOP_SILENT = -20;

constexpr CodeText SHOP_REFUSALS[] = {
    {-1, "商品信息错误,请检查"},
    {-2, "密码错误 请检查"},
    {-3, "G币/M币/积分不足 请检查"},
    {-4, "空间不足 请检查"},
    {-5, "未知错误"},
    {-8, "不能购买异性服装 请检查"},
    {-13, "已经有这样的物品"},
    {-14, "道具个数达到上限，不能再购买"},
    {-30, "魅力任务未完成"},
    {-31, "徽章已领过"},
    {-32, "有低级别的徽章未领"},
    {-33, "魅力等级不足"},
    {-34, "数据库错误"},
    {-35, "魅力等级不足不能买任务卡"},
    {-36, "任务卡对应的任务已接受或已完成"},
    {-37, "该变身卡只能女生买"},
    {-38, "该变身卡只能男生买"},
};

constexpr CodeText RESCUE_REFUSALS[] = {
    {-1, "对方不是奴隶"},
    {-2, "今天已经被解救了3次，不能再被解救"},
    {-3, "清醒药个数不够"},
    {-5, "您今天的解救次数已用完"},
};

}  // namespace

struct CRightsGame::Details {
    int32_t              interactions = 0, slots = 0, count = 0;
    std::vector<Servant> servants;
    std::string          noble;
    uint32_t             timer  = NO_COUNTDOWN;
    uint32_t             shield = 0;
    bool                 full   = false;  // the points, shields and log below were read
    int32_t              score = 0, shields = 0;
    std::vector<Entry>   log;
};

// --- readers ------------------------------------------------------------------------------------

bool CRightsGame::ReadNine(CMsg& msg, std::array<int32_t, 9>& out) const {
    msg.ReadData(out.data(), sizeof out);
    return !Short(msg, "state");
}

void CRightsGame::Apply(const std::array<int32_t, 9>& s) {
    m_role           = s[0];
    m_confuse        = s[1];
    m_confuseBought  = s[2];
    m_rescue         = s[3];
    m_rescueBought   = s[4];
    m_confusePotions = s[5];
    m_soberPotions   = s[6];
    m_further        = {s[7], s[8]};
}

bool CRightsGame::ReadState(CMsg& msg) {
    std::array<int32_t, 9> state{};
    if (!ReadNine(msg, state)) {
        return false;
    }
    Apply(state);
    m_hallCounts = {};
    if (msg.GetRemaining() >= sizeof m_hallCounts) {
        msg.ReadData(m_hallCounts.data(), sizeof m_hallCounts);
    }
    return true;
}

bool CRightsGame::ReadTarget(CMsg& msg) {
    std::array<int32_t, 3> values{};
    msg.ReadData(values.data(), sizeof values);
    if (Short(msg, "target")) {
        return false;
    }
    m_target = {values[0], values[1], values[2]};
    return true;
}

bool CRightsGame::ReadDetailsHead(CMsg& msg, Details& out) const {
    msg.ReadData(&out.interactions, 4);
    msg.ReadData(&out.slots, 4);
    msg.ReadData(&out.count, 4);
    if (Short(msg, "details")) {
        return false;
    }
    if (m_role == ROLE_NOBLE) {
        if (!CountFits(msg, out.count, SERVANT_MIN_BYTES, "servant list")) {
            return false;
        }
        out.servants.resize(static_cast<size_t>(out.count));
        for (Servant& servant : out.servants) {
            ReadText(msg, servant.name);
            msg.ReadData(&servant.timer, 4);
        }
    } else if (m_role == ROLE_SERVANT) {
        ReadText(msg, out.noble);
        msg.ReadData(&out.timer, 4);
        if (out.timer > COUNTDOWN_CAP && out.timer != NO_COUNTDOWN) {
            out.timer -= 60;
        }
    }
    msg.ReadData(&out.shield, 4);
    return !Short(msg, "details");
}

void CRightsGame::Apply(Details& d) {
    m_interactions  = d.interactions;
    m_slots         = d.slots;
    m_servantCount  = d.count;
    m_servants      = std::move(d.servants);
    m_nobleName     = std::move(d.noble);
    m_shieldSeconds = d.shield;
    if (m_role == ROLE_SERVANT) {
        m_freedomTimer = d.timer;
    }
    if (d.full) {
        m_score   = d.score;
        m_shields = d.shields;
        m_ownLog.assign(std::make_move_iterator(d.log.begin()),
                        std::make_move_iterator(d.log.end()));
        if (m_shieldSeconds > SHIELD_CAP) {
            m_shieldSeconds -= 40;
        }
        m_shieldActive = m_shieldSeconds != 0;
    }
}

bool CRightsGame::ReadDetails(CMsg& msg) {
    Details details;
    if (!ReadDetailsHead(msg, details)) {
        return false;
    }
    int32_t logCount = 0;
    msg.ReadData(&details.score, 4);
    msg.ReadData(&details.shields, 4);
    msg.ReadData(&logCount, 4);
    if (Short(msg, "details") || !CountFits(msg, logCount, ENTRY_MIN_BYTES, "own log")) {
        return false;
    }
    details.log.resize(static_cast<size_t>(logCount));
    for (Entry& entry : details.log) {
        if (!ReadOwnEntry(msg, entry)) {
            return false;
        }
    }
    details.full = true;
    Apply(details);
    return true;
}

bool CRightsGame::ReadRefresh(CMsg& msg) {
    std::array<int32_t, 9> state{};
    if (!ReadNine(msg, state)) {
        return false;
    }
    // The servants' part follows the role this reply brings.
    const int32_t held = m_role;
    m_role             = state[0];
    Details    details;
    const bool ok = ReadDetailsHead(msg, details);
    m_role        = held;
    if (!ok) {
        return false;
    }
    Apply(state);
    Apply(details);
    return true;
}

bool CRightsGame::ReadOwnEntry(CMsg& msg, Entry& out) {
    Entry entry;
    msg.ReadData(&entry.type, 4);
    ReadText(msg, entry.first);
    if (entry.type == OWN_TWO_NAMES_TYPE) {
        ReadText(msg, entry.second);
    }
    if (Short(msg, "own log entry")) {
        return false;
    }
    out = std::move(entry);
    return true;
}

bool CRightsGame::ReadNewsEntry(CMsg& msg, Entry& out) {
    Entry entry;
    msg.ReadData(&entry.type, 4);
    ReadText(msg, entry.first);
    if (entry.type <= NEWS_TWO_NAMES_LAST) {
        ReadText(msg, entry.second);
    }
    if (Short(msg, "news entry")) {
        return false;
    }
    out = std::move(entry);
    return true;
}

bool CRightsGame::ReadRescueList(CMsg& msg, std::vector<Entry>& news) {
    int32_t count = 0;
    msg.ReadData(&count, 4);
    if (Short(msg, "rescue list") || !CountFits(msg, count, FRIEND_MIN_BYTES, "rescue list")) {
        return false;
    }
    std::vector<Friend> friends(static_cast<size_t>(count));
    for (Friend& f : friends) {
        ReadText(msg, f.name);
        ReadText(msg, f.second);
    }
    int32_t newsCount = 0;
    msg.ReadData(&newsCount, 4);
    if (Short(msg, "rescue list") || !CountFits(msg, newsCount, ENTRY_MIN_BYTES, "news")) {
        return false;
    }
    std::vector<Entry> read(static_cast<size_t>(newsCount));
    for (Entry& entry : read) {
        if (!ReadNewsEntry(msg, entry)) {
            return false;
        }
    }
    m_rescueList = std::move(friends);
    m_rescuePage = 1;
    if (read.size() > LOG_LIMIT) {
        MRV_LOG_WARNING("the rescue list carries %zu news, far beyond a day's; the newest %zu kept",
                        read.size(), LOG_LIMIT);
        read.erase(read.begin(), read.end() - static_cast<std::ptrdiff_t>(LOG_LIMIT));
    }
    m_news.assign(read.begin(), read.end());
    news = std::move(read);
    return true;
}

void CRightsGame::AddBounded(std::deque<Entry>& log, const Entry& entry) {
    if (log.size() >= LOG_LIMIT) {
        log.pop_front();
    }
    log.push_back(entry);
}

// --- results ------------------------------------------------------------------------------------

void CRightsGame::OnConfuseBought() {
    m_confuse       = Inc(m_confuse);
    m_confuseBought = Inc(m_confuseBought);
}

void CRightsGame::OnRescueBought() {
    m_rescue       = Inc(m_rescue);
    m_rescueBought = Inc(m_rescueBought);
}

void CRightsGame::OnSlotBought() {
    m_slots = Inc(m_slots);
}

void CRightsGame::OnInteraction() {
    m_interactions = Inc(m_interactions);
}

bool CRightsGame::OnReleased() {
    const int32_t index = m_pendingServant;
    m_pendingServant    = -1;
    if (index < 0 || static_cast<size_t>(index) >= m_servants.size()) {
        MRV_LOG_WARNING("a release answered for servant %d of %zu; the list stays", index,
                        m_servants.size());
        return false;
    }
    m_servants.erase(m_servants.begin() + index);
    m_servantCount = std::max(Dec(m_servantCount), 0);
    return true;
}

bool CRightsGame::OnRescued() {
    m_rescue            = Dec(m_rescue);
    m_soberPotions      = Dec(m_soberPotions);
    const int32_t index = m_pendingRescue;
    m_pendingRescue     = -1;
    if (index < 0 || static_cast<size_t>(index) >= m_rescueList.size()) {
        MRV_LOG_WARNING("a rescue answered for friend %d of %zu; the list stays", index,
                        m_rescueList.size());
        return false;
    }
    m_rescueList.erase(m_rescueList.begin() + index);
    SetRescuePage(m_rescuePage);
    return true;
}

void CRightsGame::OnTermEnded() {
    m_servants.clear();
    m_ownLog.clear();
    m_firstServantRow = 0;
    m_pendingServant  = -1;
}

bool CRightsGame::OnItemBought(int32_t item) {
    switch (item) {
        case ITEM_SHIELD:
            m_shields = Inc(m_shields);
            return true;
        case ITEM_SOBER_POTION:
            m_soberPotions = Inc(m_soberPotions);
            return true;
        case ITEM_CONFUSE_POTION:
            m_confusePotions = Inc(m_confusePotions);
            return true;
        default:
            return false;
    }
}

// --- requests -----------------------------------------------------------------------------------

const CRightsGame::Servant* CRightsGame::ServantAtRow(int32_t row) const {
    const int64_t index = static_cast<int64_t>(m_firstServantRow) + row;
    if (row < 0 || row >= SERVANT_ROWS || index >= static_cast<int64_t>(m_servants.size())) {
        return nullptr;
    }
    return &m_servants[static_cast<size_t>(index)];
}

void CRightsGame::RememberTorment(const std::string& name, int32_t type) {
    m_pendingName    = name;
    m_pendingTorment = type;
}

void CRightsGame::RememberRelease(const std::string& name, int32_t index) {
    m_pendingName    = name;
    m_pendingServant = index;
}

int32_t CRightsGame::RescueIndexAtRow(int32_t row) const {
    const int64_t index = static_cast<int64_t>(m_rescuePage - 1) * RESCUE_ROWS + row;
    if (row < 0 || row >= RESCUE_ROWS || index < 0 ||
        index >= static_cast<int64_t>(m_rescueList.size())) {
        return -1;
    }
    return static_cast<int32_t>(index);
}

void CRightsGame::RememberRescue(int32_t index) {
    m_pendingRescue     = index;
    m_pendingRescueName = index >= 0 && static_cast<size_t>(index) < m_rescueList.size()
                              ? m_rescueList[index].name
                              : std::string();
}

std::vector<std::string> CRightsGame::TakeDueServants() {
    std::vector<std::string> due;
    for (Servant& servant : m_servants) {
        if (servant.timer == 0) {
            servant.timer = static_cast<int32_t>(NO_COUNTDOWN);
            due.push_back(servant.name);
        }
    }
    return due;
}

bool CRightsGame::TakeOwnFreedom() {
    if (m_freedomTimer != 0) {
        return false;
    }
    m_freedomTimer = NO_COUNTDOWN;
    return true;
}

bool CRightsGame::Tick(std::vector<std::string>& due) {
    if (m_role == ROLE_SERVANT) {
        if (m_freedomTimer == NO_COUNTDOWN) {
            return false;
        }
        if (m_freedomTimer == 0) {
            m_freedomTimer = NO_COUNTDOWN;
            return true;
        }
        --m_freedomTimer;
        return false;
    }
    if (m_shieldSeconds != 0 && m_shieldActive) {
        --m_shieldSeconds;
    }
    if (m_role == ROLE_NOBLE) {
        for (Servant& servant : m_servants) {
            if (servant.timer == 0) {
                servant.timer = static_cast<int32_t>(NO_COUNTDOWN);
                due.push_back(servant.name);
            } else if (servant.timer > 0 && servant.timer != static_cast<int32_t>(NO_COUNTDOWN)) {
                --servant.timer;
            }
        }
    }
    return false;
}

void CRightsGame::DropShortShield() {
    if (m_shieldSeconds < SHIELD_FLOOR) {
        m_shieldSeconds = 0;
    }
}

int32_t CRightsGame::InteractionType(int32_t first, int rand) {
    return first + rand % INTERACTION_KINDS;
}

// --- paging -------------------------------------------------------------------------------------

int32_t CRightsGame::RescuePageCount() const {
    const size_t pages = (m_rescueList.size() + RESCUE_ROWS - 1) / RESCUE_ROWS;
    return std::max<int32_t>(1, static_cast<int32_t>(pages));
}

void CRightsGame::SetRescuePage(int32_t page) {
    m_rescuePage = std::clamp(page, 1, RescuePageCount());
}

// --- rules --------------------------------------------------------------------------------------

bool CRightsGame::RowEnabled(int32_t row) const {
    return m_role == ROLE_NOBLE && m_interactions < DAILY_INTERACTIONS && row < m_servantCount;
}

bool CRightsGame::CanCurse() const {
    return m_role == ROLE_SERVANT && m_interactions < DAILY_INTERACTIONS;
}

// --- texts --------------------------------------------------------------------------------------

std::string CRightsGame::OwnLine(const Entry& entry) const {
    if (entry.type < 1 || entry.type > static_cast<int32_t>(std::size(OWN_LINES))) {
        return {};
    }
    return Line(OWN_LINES[entry.type - 1], entry.first, entry.second, m_nobleName);
}

std::string CRightsGame::NewsLine(const Entry& entry, bool fromList) {
    if (entry.type < 1 || entry.type > static_cast<int32_t>(std::size(NEWS_LINES))) {
        return {};
    }
    // A listed rescue names the rescuer second; a pushed one names him first.
    if (entry.type == NEWS_SWAPPED_TYPE && fromList) {
        return Line(NEWS_LINES[entry.type - 1], entry.second, entry.first, {});
    }
    return Line(NEWS_LINES[entry.type - 1], entry.first, entry.second, {});
}

std::string CRightsGame::CountdownText() const {
    if (m_role != ROLE_SERVANT || m_freedomTimer == NO_COUNTDOWN || m_freedomTimer == 0) {
        return {};
    }
    const uint32_t t = m_freedomTimer;
    char           text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", t / 3600, t % 3600 / 60, t % 60 + 1);
    return text;
}

std::string CRightsGame::ShieldText() const {
    if (m_shieldSeconds == 0 || !m_shieldActive) {
        return {};
    }
    const uint32_t t = m_shieldSeconds;
    char           text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", t / 3600, t % 3600 / 60, t % 60 + 1);
    return Gbk("金刚罩倒计时:") + text;
}

std::string CRightsGame::PendingTormentLine() const {
    if (m_pendingTorment < FIRST_TORMENT || m_pendingTorment >= FIRST_CURSE) {
        return {};
    }
    return OwnLine(Entry{m_pendingTorment, m_pendingName, {}});
}

std::string CRightsGame::PendingCurseLine() const {
    if (m_pendingCurse < FIRST_CURSE || m_pendingCurse >= FIRST_CURSE + INTERACTION_KINDS) {
        return {};
    }
    return OwnLine(Entry{m_pendingCurse, {}, {}});
}

std::string CRightsGame::PurchaseQuestion(bool rescue, int32_t bought) {
    static const char* const CONFUSE[5] = {
        "这是你今天第%d次购买迷惑次数，是否花费5000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费10000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费20000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费30000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费50000G币购买一次"};
    static const char* const RESCUE[5] = {"这是你今天第%d次购买解救次数，是否花费5000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费10000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费20000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费30000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费50000G币购买一次"};
    const int32_t index = std::clamp(bought, 0, 4);
    return FormatInt(rescue ? RESCUE[index] : CONFUSE[index], Inc(bought));
}

std::string CRightsGame::OwnedText(int32_t count) {
    return FormatInt("拥有此道具%d个", count);
}

std::array<int32_t, 11> CRightsGame::HallRecord() const {
    return {m_role,         m_confuse,        m_confuseBought, m_rescue,
            m_rescueBought, m_confusePotions, m_soberPotions,  m_further[0],
            m_further[1],   m_hallCounts[0],  m_hallCounts[1]};
}

const char* CRightsGame::ShopRefusalText(int32_t code) {
    if (code == SHOP_SILENT) {
        return nullptr;
    }
    const char* const text = TextForCode(SHOP_REFUSALS, code);
    return text != nullptr ? text : "未知错误";
}

const char* CRightsGame::RescueRefusalText(int32_t code) {
    return TextForCode(RESCUE_REFUSALS, code);
}

bool CRightsGame::ReadResult(CMsg& msg, int32_t& result) {
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the nobles reply %u has no result; ignored", msg.GetID());
        return false;
    }
    return true;
}
