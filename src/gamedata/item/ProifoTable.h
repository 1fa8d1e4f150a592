#pragma once

// The item texts: item code to a short GBK text, from "proifo.idx" (an int32 count, then that
// many int32 codes) and "proifo.dat" (one 128-byte record per code, the text ending with a zero
// or at the record's end). Loaded once at start; the item screens copy or read it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

using ProifoMap = std::unordered_map<uint32_t, std::string>;

class CProifoTable;
inline CProifoTable* g_pProifoTable = nullptr;

class CProifoTable {
public:
    static constexpr size_t RECORD_BYTES = 128;

    CProifoTable();
    virtual ~CProifoTable();
    CProifoTable(const CProifoTable&)            = delete;
    CProifoTable& operator=(const CProifoTable&) = delete;

    virtual bool Load();  // from "Datas.bin"; false (logged) leaves the table as it was
    virtual void Clear() { m_texts.clear(); }
    // Copies the text with its zero into `out`, cut on a whole character to fit.
    virtual bool    GetText(uint32_t code, char* out, size_t capacity) const;
    virtual bool    Find(uint32_t code, std::string& out) const;
    virtual void    CopyTo(ProifoMap& target) const;  // an empty table leaves the target alone
    virtual int32_t Count() const { return static_cast<int32_t>(m_texts.size()); }

    // The reader behind Load: false (logged, table unchanged) when the count does not fit
    // either file.
    bool Parse(std::string_view index, std::string_view records);

private:
    ProifoMap m_texts;
};
