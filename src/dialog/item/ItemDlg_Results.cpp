// The replies that follow an item's use: the use result (7003), the treasure box (7016) and the
// notices of consumables (attribute cards, snowflakes, rice balls, alchemy materials, spirit
// cards, event gifts). Each reader takes its whole body before it changes anything, so a short
// reply shows nothing; the use result still frees the dialogs, which its request locked, or the
// inventory would stay dead.

#include <iterator>
#include <string>
#include <vector>

#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "gamedata/CodeText.h"
#include "gamedata/GameLinks.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

using namespace itemdlg;

// Kept in a namespace of their own: the inventory's topic files may share a unit.
namespace itemdlg::results {

constexpr int32_t ITEM_EVENT_MARK    = 100985;  // its record's last byte is the event-gift mark
constexpr int32_t ITEM_WARDROBE_CARD = 100866;  // its result carries the new capacity
constexpr int32_t GOLD_CODE          = 0x7FFFFFFF;
constexpr int32_t SOUND_TREASURE     = 65;
constexpr uint8_t SPIRIT_CARD_KIND   = 203;

// Drinks 101000..101002; the last raises charm instead of experience.
constexpr const char* DRINKS[]    = {"苹果汁", "橘子汁", "桃子汁"};
constexpr int32_t     DRINK_FIRST = 101000;
constexpr int32_t     DRINK_CHARM = 101002;

// Notices of a successful use, by the used code.
constexpr CodeText USE_NOTICES[] = {
    {101218, "恭喜您已获得了1把“钥匙”和1个“宝箱”,请去邮件查收"},
    {101219, "恭喜您已获得了10把“钥匙”和5个“宝箱”,请去邮件查收"},
    {101193, "恭喜您同居屋已升级至中级同居屋，请去您的爱的小屋查看吧"},
    {101194, "恭喜您同居屋已升级至高级同居屋，请去您的爱的小屋查看吧"},
    {100741, "家族人数上限已扩充至30人"},
    {100743, "家族人数上限已扩充至50人"},
    {100745, "家族人数上限已扩充至100人"},
    {100797, "家族人数上限已扩充至120人"},
    {100798, "家族人数上限已扩充至150人"},
    {100869, "在线时间已清零"},
    {100882, "拆开了鼓鼓的红包，得到了5000G币"},
    {100883, "拆开了喜红包，得到2000G币"},
    {100884, "拆开了小红包，得到1000G币"},
    {100957, "使用成功，以往的战绩一笔勾销了"},
};

// What a refused use says; -21 depends on the roommate's flower pot.
constexpr CodeText USE_FAILURES[] = {
    {11, "恭喜您获得小喇叭，请查收邮件"},
    {12, "恭喜您获得红包，请查收邮件"},
    {13, "恭喜您的活动点数增加1点"},
    {-2, "尚未达到物品装备等级"},
    {-3, "没有该物品的信息"},
    {-4, "物品栏位已满"},
    {-5, "不能装备异性服装"},
    {-6, "日卡只能在凌晨5:00-晚上17:00之间使用"},
    {-7, "夜卡只能在晚上17:00-凌晨5:00之间使用"},
    {-9, "您不是族长，不能使用家族扩展卡"},
    {-10, "您的家族人口已足够多，无法再用此扩充卡扩充"},
    {-11, "数据库错误"},
    {-12, "衣柜容量未满足使用衣柜扩充卡的条件，请先使用G币扩充您的衣柜至96格"},
    {-13, "衣柜容量已达扩充上限"},
    {-14, "10秒以内不能再装备"},
    {-15, "没有同居屋"},
    {-16, "请先将您的爱的小屋升级至中级同居屋后，再使用该卡片"},
    {-17, "您的中级同居屋不能使用该卡片，请购买高级同居屋卡升级吧"},
    {-18, "您的同居屋已是最高级，不能使用该卡片"},
    {-19, "对不起，道具栏已满！"},
    {-20, "只能在同居屋或同居屋等待房间才能装配爱心花盆或皇家花盆"},
    {-22, "道具栏已满，该卡无法使用！"},
    {-23, "情侣登记证装备后就不能再卸下"},
    {-25, "男生不能装备"},
    {-26, "没有情侣不能装备"},
    {-27, "魅力任务卡接了不能取消"},
    {-28, "魅力等级不足不能接任务"},
    {-29, "任务进行中"},
    {-30, "任务已完成"},
    {-31, "有低级魅力任务没做"},
    {-32, "有魅力徽章没领"},
    {-33, "没有通过任务，魅力值不能增加"},
    {-34, "该变身卡男生不能装备"},
    {-35, "该变身卡女生不能装备"},
    {-36, "变身卡已装备"},
    {-37, "已经装备了其他的个人背景卡,该背景卡无法装备"},
    {-100, "目前未开放装备功能"},
};
constexpr int32_t USE_FAILED_SILENTLY = -1;
constexpr int32_t USE_POT_TAKEN       = -21;

// The roommate's flower pot that keeps the player from changing his.
constexpr CodeText ROOMMATE_POTS[] = {
    {1, "您的室友已装备了爱心花盆,请先卸下才可更换花盆"},
    {2, "您的室友已装备了皇家花盆,请先卸下才可更换花盆"},
};

// The slots of the worn M cards and P cards: using one shows its card page.
struct SlotRange {
    int16_t first;
    int16_t last;
};
constexpr SlotRange M_CARD_SLOTS[] = {{18, 19}, {24, 31}, {39, 42}, {44, 45},
                                      {52, 54}, {61, 66}, {73, 73}};
constexpr SlotRange P_CARD_SLOTS[] = {{33, 36}, {47, 47}};

bool InSlots(int16_t slot, const SlotRange* ranges, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (slot >= ranges[i].first && slot <= ranges[i].last) {
            return true;
        }
    }
    return false;
}

// The treasure box's attribute kinds 4..7.
constexpr const char* BOX_ATTRIBUTES[]    = {"经验值", "魅力值", "MVP值", "段位值"};
constexpr uint8_t     BOX_ATTRIBUTE_FIRST = 4;

// The attribute cards by kind; kind 3 carries no amount.
constexpr const char* ATTRIBUTE_NOTICES[] = {
    "恭喜您获得魅力值", "恭喜您获得知名度", "恭喜您获得幸运值", "金刚罩使用成功，24小时内不会被抓",
    "恭喜您获得魅力值", "恭喜您获得知名度", "恭喜您获得幸运值", "恭喜您获得MVP值",
};
constexpr uint8_t ATTRIBUTE_SHIELD = 3;

constexpr CodeText RICE_BALLS[] = {
    {101148, "您已吃了勇气饭团恭喜获得100点经验"},
    {101149, "您已吃了帅气饭团恭喜获得3点魅力值"},
    {101241, "您已吃了勇气饭团恭喜获得10000点经验"},
};

constexpr CodeText ALCHEMY_MATERIALS[] = {
    {101162, "小麦"},       {101116, "玫瑰花蜜"},   {101117, "菊花蜜"},     {101118, "牛奶"},
    {101119, "黑松露"},     {101120, "小牛皮"},     {101121, "小羊皮"},     {101122, "玻璃"},
    {101123, "铜片"},       {101124, "卡纸"},       {101125, "染色剂"},     {101126, "万能火药"},
    {101127, "浮云碎片"},   {101133, "质感绒布"},   {101135, "粘稠药水"},   {101136, "神奇药水"},
    {101137, "天使丝线"},   {101138, "黄金粉末"},   {101139, "轻便粉末"},   {101142, "幻影粉末"},
    {101183, "初级炼金石"}, {101184, "中级炼金石"}, {101185, "高级炼金石"}, {101186, "完璧石"},
};
static_assert(std::size(ALCHEMY_MATERIALS) == 24);

// Event gifts: either code of a pair names the gift.
struct GiftName {
    int32_t     male;
    int32_t     female;
    const char* name;
};
constexpr GiftName EVENT_GIFTS[] = {
    {5130, 5132, "逍遥扇"},           {5179, 5416, "蓝翼恶魔/红翼恶魔"},
    {11102, 11103, "银质长笛"},       {11106, 11107, "溜冰鞋"},
    {14447, 14451, "卡通喇叭"},       {14448, 14452, "樱花飞舞扇"},
    {15319, 15325, "圣天使法杖"},     {15321, 15327, "小天使法杖"},
    {15352, 15353, "狗仔队口罩"},     {16095, 16096, "彩色棒棒糖项链"},
    {16097, 16098, "彩色果味棒棒糖"},
};

template <class T>
T Read(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

bool Short(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s (%u) ends early; ignored", what, msg.GetID());
        return true;
    }
    return false;
}

void Notice(const std::string& text) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(text);
    }
}

void SendEmpty(uint16_t id) {
    GameSend(CMsg(id), 1);
}

// 7017: the server sends the item lists again.
void Refresh() {
    SendEmpty(MSG_ITEM_LIST_MORE);
}

// 7000 {0}: the avatar item list from its start.
void Reload() {
    const int32_t first = 0;
    CMsg          msg(MSG_ITEM_LIST_NEXT);
    msg.WriteData(&first, sizeof first);
    GameSend(msg, 1);
}

void EnableScreen() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->EnableScreen(true);
    }
}

uint8_t RoommatePot() {
    return g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_roommatePot : 0;
}

}  // namespace itemdlg::results

// --- the use result -----------------------------------------------------------------------------

void CItemDlg::OnItemUsed(CMsg& msg) {
    // 7002 locked the dialogs, or the card question the screen: whatever the reply says, the
    // inventory answers again.
    if (UI() != nullptr) {
        UI()->EnableDialogLayer(true);
    }
    const int32_t usedCode = m_pendingUseCode;
    const int16_t usedSlot = m_pendingUseSlot;
    m_pendingUseSlot       = -1;

    const int32_t result = results::Read<int32_t>(msg);
    if (results::Short(msg, "the use result")) {
        results::EnableScreen();
        return;
    }
    if (result != 0) {
        if (result != results::USE_FAILED_SILENTLY && UI() != nullptr) {
            UI()->OpenMessageBox(1, 0, 0, 0);
            const char* const text =
                result == results::USE_POT_TAKEN
                    ? TextForCode(results::ROOMMATE_POTS, results::RoommatePot())
                    : TextForCode(results::USE_FAILURES, result);
            if (text != nullptr) {
                UI()->SetMessageString(Gbk(text));
            }
        }
        if (result >= 11 && result <= 13) {
            results::Refresh();
        }
        results::EnableScreen();
        return;
    }

    // The whole body first: a count the body cannot hold changes nothing.
    const int32_t                count = results::Read<int32_t>(msg);
    std::vector<CUsedItemRecord> records;
    if (results::Short(msg, "the use result") || !ReadUsedItemRecords(msg, count, records)) {
        return;
    }
    const bool    drink  = usedCode >= results::DRINK_FIRST && usedCode <= results::DRINK_CHARM;
    const int32_t points = drink ? results::Read<int32_t>(msg) : 0;
    const int16_t space = usedCode == results::ITEM_WARDROBE_CARD ? results::Read<int16_t>(msg) : 0;
    if (results::Short(msg, "the use result")) {
        return;
    }

    CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        local->activeCardCode = local->activeCardFlag != 0 ? usedCode : 0;
    }
    CMsg background(MSG_PANEL_BACKGROUND_REQUEST);
    background << (local != nullptr ? std::string(TextOf(local->nickname)) : std::string());
    GameSend(background, 1);
    for (const CUsedItemRecord& record : records) {
        if (record.code == results::ITEM_EVENT_MARK && local != nullptr) {
            local->eventGiftFlag = record.mark;
            local->eventGiftCode = record.mark != 0 ? results::ITEM_EVENT_MARK : 0;
        }
    }

    if (const char* const text = TextForCode(results::USE_NOTICES, usedCode)) {
        results::Notice(Gbk(text));
    } else if (drink) {
        const std::string gain = usedCode == results::DRINK_CHARM ? "魅力值" : "经验值";
        results::Notice(Gbk("您喝下了清爽解渴的") +
                        Gbk(results::DRINKS[usedCode - results::DRINK_FIRST]) + Gbk("，\n获得了") +
                        std::to_string(points) + Gbk("点意想不到的" + gain + "！"));
    } else if (usedCode == results::ITEM_WARDROBE_CARD) {
        results::Notice(Gbk("衣柜容量已扩充至") + std::to_string(space) + Gbk("格"));
    }
    ShowUsedEquipPanel(usedSlot);

    results::SendEmpty(MSG_PLAYER_INFO_REQUEST);
    results::Refresh();
}

void CItemDlg::ShowUsedEquipPanel(int16_t slot) {
    const bool mCards =
        results::InSlots(slot, results::M_CARD_SLOTS, std::size(results::M_CARD_SLOTS));
    const bool pCards =
        results::InSlots(slot, results::P_CARD_SLOTS, std::size(results::P_CARD_SLOTS));
    ShowControl("MotionCard", mCards);
    ShowControl("PreCard", pCards);
    ShowControl("CloseCard", mCards || pCards);
    m_mCardMode = mCards ? 1 : 0;
    m_pCardMode = pCards ? 1 : 0;
    if (mCards || pCards) {
        m_equipPage                            = 1;
        m_equipFirst                           = 0;
        (mCards ? m_mCardFirst : m_pCardFirst) = 0;
        SetLabel("ItemEquippedCurrentPage", "1");
    } else {
        SetLabel("ItemEquippedTotalPage", std::to_string(m_equipPages));
    }
}

// --- the treasure box ---------------------------------------------------------------------------

void CItemDlg::OnTreasureBox(CMsg& msg) {
    const uint8_t result = results::Read<uint8_t>(msg);
    if (results::Short(msg, "the treasure box")) {
        return;
    }
    if (result == 0) {
        const uint8_t form = results::Read<uint8_t>(msg);
        if (form == 0) {
            const int32_t code = results::Read<int32_t>(msg);
            std::string   name;
            msg >> name;
            int16_t values[4] = {};
            msg.ReadData(values, sizeof values);
            if (results::Short(msg, "the treasure box")) {
                return;
            }
            PlaySound(results::SOUND_TREASURE);
            if (code != results::GOLD_CODE) {
                if (UI() != nullptr) {
                    UI()->OpenMessageBox(9, 0, 0, 0);
                    UI()->ShowMessageAward(code, name, values[0], values[3]);
                }
            } else {
                results::Notice(Gbk("您已获得") + Gbk("G币") + std::to_string(values[3]));
            }
        } else if (form == 1) {
            const uint8_t kind   = results::Read<uint8_t>(msg);
            const int32_t amount = results::Read<int32_t>(msg);
            const int16_t money  = results::Read<int16_t>(msg);
            if (results::Short(msg, "the treasure box")) {
                return;
            }
            PlaySound(results::SOUND_TREASURE);
            const size_t index = static_cast<size_t>(kind - results::BOX_ATTRIBUTE_FIRST);
            if (kind >= results::BOX_ATTRIBUTE_FIRST &&
                index < std::size(results::BOX_ATTRIBUTES)) {
                results::Notice(Gbk("您已获得") + Gbk(results::BOX_ATTRIBUTES[index]) +
                                std::to_string(amount) + Gbk("点") + Gbk("以及") + Gbk("G币") +
                                std::to_string(money));
            }
        } else {
            if (results::Short(msg, "the treasure box")) {
                return;
            }
            PlaySound(results::SOUND_TREASURE);
        }
        ClearDetail();
    } else if (result == 1 || result == 8) {
        // The storage questions, whose buttons buy more places.
        if (UI() != nullptr) {
            UI()->OpenMessageBox(result == 1 ? 17 : 18, 0, 0, 0);
        }
    } else if (result == 2) {
        results::Notice(Gbk("请去物品商店购买对应的钥匙"));
    } else if (result == 4) {
        results::Notice(Gbk("道具信息错误"));
    } else if (result == 5 || result == 6) {
        results::Notice(Gbk("保存物品失败"));
    }
    results::SendEmpty(MSG_PLAYER_INFO_REQUEST);
    results::Refresh();
    results::EnableScreen();
}

// --- consumables --------------------------------------------------------------------------------

void CItemDlg::OnAttributeCard(CMsg& msg) {
    const int32_t result = results::Read<int32_t>(msg);
    if (results::Short(msg, "the attribute card")) {
        return;
    }
    if (result == -1) {
        results::Notice(Gbk("你的身份是侍从，此卡不能装备"));
        results::EnableScreen();
        return;
    }
    if (result != 0) {
        return;
    }
    const uint8_t kind   = results::Read<uint8_t>(msg);
    const int32_t amount = kind != results::ATTRIBUTE_SHIELD ? results::Read<int32_t>(msg) : 0;
    if (results::Short(msg, "the attribute card")) {
        return;
    }
    if (size_t{kind} >= std::size(results::ATTRIBUTE_NOTICES)) {
        MRV_LOG_WARNING("attribute card kind %u names nothing; nothing shown", kind);
    } else if (kind == results::ATTRIBUTE_SHIELD) {
        results::Notice(Gbk(results::ATTRIBUTE_NOTICES[kind]));
    } else {
        results::Notice(Gbk(results::ATTRIBUTE_NOTICES[kind]) + std::to_string(amount));
    }
    results::EnableScreen();
    results::Refresh();
}

void CItemDlg::OnSnowflakeExchanged(CMsg& msg) {
    const int32_t result = results::Read<int32_t>(msg);
    if (results::Short(msg, "the snowflake exchange")) {
        return;
    }
    if (result == 0) {
        results::Notice(Gbk("您兑换的奖品已经发送到邮箱中"));
        results::EnableScreen();
        results::Refresh();
    } else if (result == 1) {
        results::Notice(Gbk("雪花数量不到10片，不能兑换"));
        results::EnableScreen();
    }
}

void CItemDlg::OnRiceBall(CMsg& msg) {
    const int32_t code = results::Read<int32_t>(msg);
    if (results::Short(msg, "the rice ball")) {
        return;
    }
    if (const char* const text = TextForCode(results::RICE_BALLS, code)) {
        results::Notice(Gbk(text));
    }
    results::Refresh();
}

void CItemDlg::OnAlchemyMaterial(CMsg& msg) {
    const int32_t code = results::Read<int32_t>(msg);
    if (results::Short(msg, "the alchemy material")) {
        return;
    }
    const char* const name = TextForCode(results::ALCHEMY_MATERIALS, code);
    if (name == nullptr) {
        MRV_LOG_WARNING("alchemy material %d is not known; shown without a name", code);
    }
    results::Notice(Gbk("恭喜获得炼金素材") + Gbk(name != nullptr ? name : "") +
                    Gbk(",请去炼金手册查看"));
    results::Refresh();
}

void CItemDlg::OnSpiritLimitCard(CMsg& msg) {
    const int32_t result = results::Read<int32_t>(msg);
    if (results::Short(msg, "the spirit limit card")) {
        return;
    }
    if (result != 0) {
        results::Notice(Gbk("使用失败！每周你只能使用一次本道具！"));
        return;
    }
    results::Notice(
        Gbk("使用成功！本周每个模式星座精灵获得上限增加20，本周星座精灵获得总上限增加200！"));
    results::Reload();
    results::Refresh();
}

void CItemDlg::OnSpiritCard(CMsg& msg) {
    const int32_t result = results::Read<int32_t>(msg);
    if (results::Short(msg, "the spirit card")) {
        return;
    }
    if (result == 3) {
        results::Notice(Gbk("对不起，因为您已经达到携带精灵的上限，无法继续获得！"));
        return;
    }
    if (result != 0) {
        return;
    }
    const uint8_t kind  = results::Read<uint8_t>(msg);
    const int32_t count = results::Read<int32_t>(msg);
    if (results::Short(msg, "the spirit card") || kind != results::SPIRIT_CARD_KIND) {
        return;  // other kinds are the chat's
    }
    results::Notice(Gbk("恭喜您，万能聚精卡已成功帮您聚集") + std::to_string(count) +
                    Gbk("个星座精灵！"));
    results::Reload();
    results::Refresh();
}

void CItemDlg::OnEventGift(CMsg& msg) {
    const int32_t result = results::Read<int32_t>(msg);
    const int32_t code   = result == 0 ? results::Read<int32_t>(msg) : 0;
    if (results::Short(msg, "the event gift") || result != 0) {
        return;
    }
    const char* name = "";
    for (const results::GiftName& gift : results::EVENT_GIFTS) {
        if (gift.male == code || gift.female == code) {
            name = gift.name;
        }
    }
    results::Notice(Gbk("恭喜您获得") + Gbk(name) + Gbk(" 请去邮件中查看"));
    results::Refresh();
}
