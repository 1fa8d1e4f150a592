#pragma once

// What the mall's dialogs ask of the mall they open over: its price factor, list and page, the
// shown figure's gender, vouchers and the flash sale. The mall's state answers; the dialogs
// never name it.

#include <cstdint>

class IShopHost {
public:
    static constexpr uint32_t HOME_CATEGORY = 61000;
    static constexpr int32_t  LIST_MODE_G   = 0;
    static constexpr int32_t  LIST_MODE_M   = 255;
    static constexpr int32_t  LIST_MODE_P   = 1020;
    static constexpr int32_t  LIST_MODE_JJ  = 1530;
    static constexpr uint32_t EMPTY_CODE    = 0x7FFFFFFF;

    virtual ~IShopHost() = default;

    virtual uint32_t GetCategory() const         = 0;
    virtual uint8_t  GetShownGender() const      = 0;
    virtual int32_t  GetListMode() const         = 0;
    virtual float    GetDiscountFactor() const   = 0;  // tenths, 10 full price
    virtual bool     IsPetDiscountActive() const = 0;
    virtual int32_t  GetVoucherCount() const     = 0;
    virtual uint32_t GetFlashCanBuy() const      = 0;
    virtual void     EmptyShoppingBag()          = 0;  // what the bag dialog bought leaves it
};
