/*
 * Turns the server's result codes into the texts and box kinds the shop dialogs show. Purchase,
 * Gift and Bill search fixed tables and fall back to a general text for a code they do not find.
 * Texts are kept as UTF-8 and leave through Gbk. A purchase code also depends on which reply
 * carried it, and the per-person limit text has its count put in by TextPerPerson.
 */
#include "dialog/shop/ShopResultTexts.h"

#include <iterator>

#include "gamedata/CodeText.h"
#include "platform/Gbk.h"

namespace {

// One bit for each reply kind, so a row can name several; the enum's values must stay below 8 to
// fit the uint8_t.
constexpr uint8_t IN_BUY   = 1u << static_cast<unsigned>(ShopPurchaseReply::Buy);
constexpr uint8_t IN_FLASH = 1u << static_cast<unsigned>(ShopPurchaseReply::FlashBuy);
constexpr uint8_t IN_LIST  = 1u << static_cast<unsigned>(ShopPurchaseReply::ListBuy);
constexpr uint8_t IN_ALL   = IN_BUY | IN_FLASH | IN_LIST;

// Marks the flash sale's limit text, which takes the count the shop holds.
constexpr char PER_PERSON[] = "每人限购%d件，请等待下件商品";

struct PurchaseRow {
    int32_t     code;
    int32_t     box;   // 1 with the text, else the box's own kind
    const char* text;  // UTF-8; PER_PERSON for the limit text
    uint8_t     replies;
};

// Codes of 5003, 59001 and 5021; a code outside its reply's column is "未知错误".
constexpr PurchaseRow PURCHASE_ROWS[] = {
    {-1, 1, "商品信息错误,请检查", IN_ALL},
    {-2, 1, "密码错误 请检查", IN_ALL},
    {-3, 1, "G币/M币/积分不足 请检查", IN_ALL},
    {-4, 17, nullptr, IN_ALL},  // the wardrobe's expand offer
    {-5, 1, "未知错误", IN_ALL},
    {-8, 1, "不能购买异性服装 请检查", IN_ALL},
    {-9, 1, "伙伴重名", IN_BUY | IN_FLASH},
    {-10, 1, "伙伴数已满", IN_BUY | IN_FLASH},
    {-11, 1, "您所输入的宠物名称不合法！", IN_BUY | IN_FLASH},
    {-12, 1, "宠物无法赠送。", IN_BUY | IN_FLASH},
    {-13, 1, "已经有这样的物品", IN_ALL},
    {-14, 1, "道具个数达到上限，不能再购买", IN_ALL},
    {-16, 1, "您的培育药水还有很多，请稍后再购买吧", IN_BUY | IN_FLASH},
    {-17, 18, nullptr, IN_ALL},  // the item bar's expand offer
    {-19, 1, "仅限女性玩家购买", IN_BUY},
    {-20, 0, nullptr, IN_BUY | IN_FLASH},
    {-21, 1, "所需代金券数量不足", IN_BUY},
    {-22, 1, "M币不足", IN_BUY},
    {-23, 1, "只能购买服饰类道具", IN_BUY},
    {-24, 1, "不能与其他优惠一同使用", IN_BUY},
    {-30, 1, "魅力任务未完成", IN_BUY},
    {-31, 1, "徽章已领过", IN_BUY},
    {-32, 1, "有低级别的徽章未领", IN_BUY},
    {-33, 1, "魅力等级不足", IN_BUY},
    {-34, 1, "数据库错误", IN_BUY},
    {-35, 1, "魅力等级不足不能买任务卡", IN_BUY},
    {-36, 1, "任务卡对应的任务已接受或已完成", IN_BUY},
    {-37, 1, "该变身卡只能女生买", IN_BUY},
    {-38, 1, "该变身卡只能男生买", IN_BUY},
    {-102, 1, "本件商品已经售罄，欢迎你抢购下一件商品", IN_FLASH},
    {-103, 1, PER_PERSON, IN_FLASH},
};
constexpr const char* PURCHASE_FALLBACK = "未知错误";

// Codes of 5009 and 59007; the last two only of 59007.
constexpr CodeText GIFT_ROWS[] = {
    {1, "不能赠送异性服饰或者该昵称不存在，请检查后重新赠送"},
    {4, "发送失败，对方信箱已满"},
    {-1, "商品信息错误,请检查"},
    {-3, "G币/M币/积分不足 请检查"},
    {-5, "数据库错误"},
    {-6, "G币物品不能赠送"},
    {-12, "伙伴不能赠送!"},
};
// Searched only after GIFT_ROWS has no match, and only for a flash-sale gift.
constexpr CodeText FLASH_GIFT_ROWS[] = {
    {-102, "本件商品已经售罄，欢迎你抢购下一件商品"},
    {-103, PER_PERSON},
};
constexpr const char* GIFT_FALLBACK = "商品信息错误,请检查";

// Codes of 5017.
constexpr CodeText BILL_ROWS[] = {
    {0, "帐单已经成功寄出，请耐心等待对方回复"},
    {1, "昵称错误"},
    {-2, "昵称错误"},
    {-1, "商品信息错误,请检查"},
    {-4, "发送失败，对方信箱已满"},
    {-5, "数据库错误"},
    {-6, "G币物品不能赠送"},
    {-7, "帐单邮寄失败，对方拒绝支付任何帐单"},
};
constexpr const char* BILL_FALLBACK = "未知错误";

std::string TextPerPerson(const char* utf8, uint32_t perPerson) {
    // Compares addresses, not letters: a row must point at PER_PERSON itself, as a literal with
    // the same words need not match. The %d is not formatted; with perPerson 2 the text reads
    // 每人限购2件，请等待下件商品.
    if (utf8 == PER_PERSON) {
        return Gbk("每人限购") + std::to_string(perPerson) + Gbk("件，请等待下件商品");
    }
    return Gbk(utf8);
}

}  // namespace

ShopOutcome shopresult::Purchase(ShopPurchaseReply reply, int32_t code, uint32_t perPerson) {
    const uint8_t column = static_cast<uint8_t>(1u << static_cast<unsigned>(reply));
    for (const PurchaseRow& row : PURCHASE_ROWS) {
        // Both must match: -21 is listed for Buy alone, so the same code in a FlashBuy reply runs
        // on to the fallback.
        if (row.code == code && (row.replies & column) != 0) {
            // A row without text gives an empty string and leaves the meaning to its box kind: -4
            // yields 17 with no words.
            return {row.box,
                    row.text != nullptr ? TextPerPerson(row.text, perPerson) : std::string()};
        }
    }
    return {1, Gbk(PURCHASE_FALLBACK)};
}

std::string shopresult::Gift(int32_t code, bool flashSale, uint32_t perPerson) {
    const char* text = TextForCode(GIFT_ROWS, code);
    // Without flashSale, -102 finds no row and gets GIFT_FALLBACK.
    if (text == nullptr && flashSale) {
        text = TextForCode(FLASH_GIFT_ROWS, code);
    }
    return TextPerPerson(text != nullptr ? text : GIFT_FALLBACK, perPerson);
}

std::string shopresult::Bill(int32_t code) {
    const char* const text = TextForCode(BILL_ROWS, code);
    // Code 0 is listed too, with the success text, so it is a null text that marks an unknown
    // code.
    return Gbk(text != nullptr ? text : BILL_FALLBACK);
}

std::string shopresult::FameSuffix(int32_t fame) {
    // Starts with a line break, so it can follow another text in the same box.
    return Gbk("\n(本次购买使您获得") + std::to_string(fame) + Gbk("知名度)");
}

std::string shopresult::ChainStopped(uint32_t accepted) {
    return Gbk("出错了，只成功寄出帐单") + std::to_string(accepted) + Gbk("份");
}
