#pragma once

// One angel, the light or the dark one as the wish pool chose it (the dialog request record's
// chosen angel): its level hearts and devotion, the player's angel bouquets, and a wish made to
// it, quick or written, which costs one bouquet. It leaves through the request code: 1 back to
// the wish pool (left as the owner set it), 4 the wish list, 5 the wish gift list.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"

class CMsg;

// The angels' values of 57001, which the angel dialog and the wish pool both read.
struct AngelInfo {
    uint8_t lightLevel    = 0;
    int32_t lightDevotion = 0;
    uint8_t darkLevel     = 0;
    int32_t darkDevotion  = 0;
    int32_t bouquets      = 0;
    uint8_t rule          = 0;  // how a wish moves the other angel's devotion: 0, 1 or 2
};
// Reads 57001 after its result; false (logged) for a short message. `withRule` reads the last
// byte, which only the angel dialog uses.
bool ReadAngelInfo(CMsg& msg, AngelInfo& info, bool withRule);

// The price list the angel and the pool show (display only: a wish always costs a bouquet).
class CAngelPrices {
public:
    // Binds the list, the icons and the lover toggle; the hidden panel's cancel enables
    // `enable` and hides `hide`.
    void Bind(const char* enable, const char* hide);
    void OnPriceSelect(int32_t index);  // priceselcombo's item
    void OnCoupleClick();               // shows or hides the lover's name
    void SetBouquets(int32_t count);

    int32_t GetChoice() const { return m_choice; }

private:
    void ShowStock() const;

    int32_t m_choice     = 0;
    int32_t m_keys       = 0;  // no message fills the two key counts
    int32_t m_goldKeys   = 0;
    int32_t m_bouquets   = 0;
    uint8_t m_loverShown = 0;
};

class CAngelDlg : public CDialogBase {
public:
    static constexpr uint32_t MAX_ITEM_NAME = 260;  // with its NUL

    CAngelDlg();
    ~CAngelDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnAngelInfoAck(CMsg& msg);  // 57001
    void OnWishAck(CMsg& msg);       // 57008
    void OnMakeOneWish();
    void OnWishPut();

    // The reward and devotion sentence of a successful wish (GBK); the item name is an argument,
    // never a format.
    static std::string WishSentence(int32_t reward, int32_t amount, const std::string& itemName,
                                    uint8_t chosenAngel, uint8_t rule);

    const AngelInfo&   GetInfo() const { return m_info; }
    CAngelPrices&      GetPrices() { return m_prices; }
    const std::string& GetLastSentence() const { return m_lastSentence; }  // GBK

private:
    uint8_t ChosenAngel() const;
    void    AskWish(uint8_t quick, uint8_t anonymous, uint8_t withLover, const std::string& text);

    AngelInfo                   m_info;
    CAngelPrices                m_prices;
    std::weak_ptr<CDialogBase*> m_question;      // our confirmation, closed with us
    std::string                 m_lastSentence;  // the last wish's outcome
};
