#pragma once

// The items daily-task tokens buy: a table built into the program, split once at start by the
// gender it serves. The award exchange dialog copies the half for the local player; the row
// number, not the position, names the row to the server (12108).

#include <cstdint>
#include <span>
#include <vector>

struct ExchangeAwardRow {
    uint8_t     number;      // 1..42, sent to the server
    const char* name;        // UTF-8 here; the dialog shows it in GBK (at most 42 bytes)
    int32_t     code;        // item code
    int16_t     days;        // -1: not a timed item
    int16_t     count;       // uses or pieces, -1: none
    uint8_t     starPrice;   // in star tokens ("玛利沃之星")
    uint8_t     heartPrice;  // in heart tokens ("vudu")
    uint8_t     gender;      // 0 female, 1 male, 2 both
};

constexpr uint8_t EXCHANGE_FEMALE = 0;
constexpr uint8_t EXCHANGE_MALE   = 1;
constexpr uint8_t EXCHANGE_BOTH   = 2;

// The built-in table in its own order (not ordered by row number).
std::span<const ExchangeAwardRow> ExchangeAwardTable();

class CExchangeAwardList;
inline CExchangeAwardList* g_pExchangeAwardList = nullptr;

class CExchangeAwardList {
public:
    CExchangeAwardList();
    ~CExchangeAwardList();
    CExchangeAwardList(const CExchangeAwardList&)            = delete;
    CExchangeAwardList& operator=(const CExchangeAwardList&) = delete;

    const std::vector<ExchangeAwardRow>& GetMaleRows() const { return m_male; }
    const std::vector<ExchangeAwardRow>& GetFemaleRows() const { return m_female; }

private:
    std::vector<ExchangeAwardRow> m_male;    // men's rows and both, table order
    std::vector<ExchangeAwardRow> m_female;  // women's rows and both, table order
};
