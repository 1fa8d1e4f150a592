#pragma once

// What the mall's purchase, gift and bill replies show: a table per reply from its result code
// to a text or a message box kind of the box's own, with the table's fallback for any other
// code. The texts come back in GBK, whole, for the box to take as strings.

#include <cstdint>
#include <string>

// The purchase replies the purchase table has a column for.
enum class ShopPurchaseReply : uint8_t {
    Buy,       // 5003
    FlashBuy,  // 59001
    ListBuy,   // 5021
};

struct ShopOutcome {
    int32_t     box = 1;  // 1: a notice with `text`; 17, 18 and 0: the box's own, no text
    std::string text;     // GBK
};

namespace shopresult {

// A refused purchase (code not 0). `perPerson` fills the flash sale's limit text.
ShopOutcome Purchase(ShopPurchaseReply reply, int32_t code, uint32_t perPerson);
// A refused gift (code not 0) of 5009, or of 59007 when `flashSale`.
std::string Gift(int32_t code, bool flashSale, uint32_t perPerson);
// The bill reply's text for any code, 0 included.
std::string Bill(int32_t code);
// "\n(本次购买使您获得<fame>知名度)".
std::string FameSuffix(int32_t fame);
// A bill chain stopped after `accepted` bills went out.
std::string ChainStopped(uint32_t accepted);

}  // namespace shopresult
