// Both price texts of a record made from any bytes: its single-price fields, option lists of
// any length in either currency, any option index and any discount, NaN and infinities among
// them. The texts must come out without reading past a list or converting out of range.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamedata/item/ItemInfo.h"

namespace fuzz_price_text {

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    template <class T>
    T Take() {
        T            value{};
        const size_t n = m_size - m_at < sizeof value ? m_size - m_at : sizeof value;
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }
    bool More() const { return m_at < m_size; }

private:
    const uint8_t* m_data;
    size_t         m_size;
    size_t         m_at = 0;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes     in(data, size);
    CItemInfo record;
    record.currency  = in.Take<uint8_t>();
    record.category  = in.Take<int32_t>();
    record.packCount = in.Take<int16_t>();
    record.days      = in.Take<int16_t>();
    record.price     = in.Take<int32_t>();
    for (size_t i = 0; i + 1 < CItemInfo::TAG_BYTES; ++i) {  // the tag, any digits or none
        record.tagText[i] = in.Take<char>();
    }
    const uint8_t options = in.Take<uint8_t>() & 15;
    for (uint8_t i = 0; i < options && in.More(); ++i) {
        CItemPriceOption option;
        option.packCount = in.Take<int16_t>();
        option.days      = in.Take<int16_t>();
        option.price     = in.Take<int32_t>();
        option.tagNumber = in.Take<int32_t>();
        option.category  = in.Take<int32_t>();
        ((i & 1) != 0 ? record.optionsM : record.optionsG).push_back(option);
    }
    while (in.More()) {
        const int32_t index    = in.Take<int8_t>();
        const float   discount = in.Take<float>();
        (void)record.FormatPriceText(index, discount);
        (void)record.FormatNormalPriceText(index);
    }
    return 0;
}

}  // namespace fuzz_price_text
