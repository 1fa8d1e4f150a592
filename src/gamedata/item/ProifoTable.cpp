#include "ProifoTable.h"

#include <cstring>

#include "gamedata/TableScan_local.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

CProifoTable::CProifoTable() : m_texts(100) {
    g_pProifoTable = this;
}

CProifoTable::~CProifoTable() {
    if (g_pProifoTable == this) {
        g_pProifoTable = nullptr;
    }
}

bool CProifoTable::Load() {
    const auto index = ReadPackTable("Datas.bin", "proifo.idx");
    if (!index) {
        return false;
    }
    const auto records = ReadPackTable("Datas.bin", "proifo.dat");
    if (!records) {
        return false;
    }
    return Parse(*index, *records);
}

bool CProifoTable::Parse(std::string_view index, std::string_view records) {
    int32_t count = 0;
    if (index.size() < sizeof count) {
        MRV_LOG_WARNING("proifo.idx holds %zu bytes, not even its count", index.size());
        return false;
    }
    std::memcpy(&count, index.data(), sizeof count);
    const uint64_t indexBytes  = sizeof count + uint64_t{4} * static_cast<uint64_t>(count);
    const uint64_t recordBytes = uint64_t{RECORD_BYTES} * static_cast<uint64_t>(count);
    if (count < 0 || indexBytes > index.size() || recordBytes > records.size()) {
        MRV_LOG_WARNING(
            "proifo: %d texts need %llu index and %llu record bytes; the files hold "
            "%zu and %zu",
            count, static_cast<unsigned long long>(indexBytes),
            static_cast<unsigned long long>(recordBytes), index.size(), records.size());
        return false;
    }
    for (int32_t k = 0; k < count; ++k) {
        uint32_t code = 0;
        std::memcpy(&code, index.data() + sizeof count + 4 * static_cast<size_t>(k), sizeof code);
        std::string_view record =
            records.substr(RECORD_BYTES * static_cast<size_t>(k), RECORD_BYTES);
        const size_t zero = record.find('\0');
        record            = zero != std::string_view::npos ? record.substr(0, zero)
                                                           : record.substr(0, GbkCutPos(record, RECORD_BYTES));
        m_texts[code]     = std::string(record);
    }
    return true;
}

bool CProifoTable::GetText(uint32_t code, char* out, size_t capacity) const {
    if (out == nullptr || capacity == 0) {
        return false;
    }
    const auto at = m_texts.find(code);
    if (at == m_texts.end()) {
        return false;
    }
    const size_t length = GbkCutPos(at->second, capacity - 1);
    std::memcpy(out, at->second.data(), length);
    out[length] = '\0';
    return true;
}

bool CProifoTable::Find(uint32_t code, std::string& out) const {
    const auto at = m_texts.find(code);
    if (at == m_texts.end()) {
        return false;
    }
    out = at->second;
    return true;
}

void CProifoTable::CopyTo(ProifoMap& target) const {
    if (m_texts.empty()) {
        return;
    }
    target = m_texts;
}
