#pragma once

// The catalogue's messages as the server writes them, and reading back what the catalogue
// sends.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CapturedLinks.h"
#include "MsgWriter.h"
#include "net/MsgIds.h"

struct PageRecord {
    int32_t     recordId;
    int32_t     code;
    std::string name      = "item";  // GBK, markers included
    uint8_t     currency  = 0;
    int32_t     price     = 100;
    uint8_t     forSale   = 1;
    int16_t     packCount = -1;
    int16_t     days      = -1;
    uint16_t    level     = 1;
};

inline MsgWriter CataloguePage(const std::vector<PageRecord>& records, uint8_t more) {
    MsgWriter w(MSG_CATALOGUE_PAGE);
    w.i32(static_cast<int32_t>(records.size())).u8(more);
    for (const PageRecord& r : records) {
        w.i32(r.recordId).u8(r.forSale).i32(r.code).u8(r.currency).i32(r.price).str(r.name);
        w.i16(r.packCount).i16(r.days).i16(static_cast<int16_t>(r.level)).u8(90);
    }
    return w;
}

struct WireSet {
    int32_t code;
    int32_t slotCodes[6];
};

inline MsgWriter SetPage(int32_t page, const std::vector<WireSet>& sets, uint8_t more) {
    MsgWriter w(MSG_CATALOGUE_SETS);
    w.i32(page).i32(static_cast<int32_t>(sets.size())).u8(more);
    for (const WireSet& s : sets) {
        w.i32(s.code);
        for (const int32_t code : s.slotCodes) {
            w.i32(code).i16(1).i16(30);
        }
    }
    return w;
}

inline MsgWriter CatalogueStamp(int32_t stamp, int32_t download) {
    MsgWriter w(MSG_CATALOGUE_STAMP);
    w.i32(stamp).i32(0).i32(download).i32(0);
    return w;
}

// The int32 a request carries.
inline int32_t SentInt(const SentMsg& sent) {
    int32_t value = -1;
    if (sent.body.size() == sizeof value) {
        std::memcpy(&value, sent.body.data(), sizeof value);
    }
    return value;
}

// Each request as "id:value".
inline std::vector<std::string> Requests(const CapturedLinks& links) {
    std::vector<std::string> out;
    for (const SentMsg& sent : links.sent) {
        out.push_back(std::to_string(sent.id) + ":" + std::to_string(SentInt(sent)));
    }
    return out;
}
