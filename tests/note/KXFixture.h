#pragma once

// Step rows written field by field at the offsets of "Step_Info.dom", and the process-wide move
// pool filled with them for one test.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/room/DomTable.h"
#include "note/KXMove.h"

inline CDomRow KXStepRow(int32_t id, std::string_view keys, int32_t kind = 4,
                         std::string_view name = "w_kxstep01", int32_t keyCount = -1) {
    CDomRow    row(STEP_RECORD_BYTES);
    const auto put = [&row](size_t offset, int32_t value) {
        std::memcpy(row.GetBytes().data() + offset, &value, sizeof value);
    };
    put(StepField::ID, id);
    put(StepField::KEY_COUNT, keyCount >= 0 ? keyCount : static_cast<int32_t>(keys.size()));
    put(StepField::KEY_KIND, kind);
    std::memcpy(row.GetBytes().data() + StepField::KEYS, keys.data(), keys.size());
    std::memcpy(row.GetBytes().data() + StepField::DANCE_NAME, "dance", 5);
    std::memcpy(row.GetBytes().data() + StepField::MOVE_NAME, name.data(), name.size());
    return row;
}

// Owns the rows and puts them into KXMovePool for its lifetime.
class CKXPoolScope {
public:
    explicit CKXPoolScope(std::vector<CDomRow> rows) : m_rows(std::move(rows)) {
        KXMovePool().clear();
        for (const CDomRow& row : m_rows) {
            KXMovePool().push_back(&row);
        }
    }
    ~CKXPoolScope() { KXMovePool().clear(); }
    CKXPoolScope(const CKXPoolScope&)            = delete;
    CKXPoolScope& operator=(const CKXPoolScope&) = delete;

    const std::vector<CDomRow>& Rows() const { return m_rows; }

private:
    std::vector<CDomRow> m_rows;
};

// A small library: ids from 0, four one-key moves, and n four- and eight-key moves of each
// length 2..11.
inline std::vector<CDomRow> KXSampleRows(int perLevel = 3) {
    std::vector<CDomRow> rows;
    int32_t              id = 0;
    for (const char* key : {"2", "4", "6", "8"}) {
        rows.push_back(KXStepRow(id++, key));
    }
    const std::string four  = "2468";
    const std::string eight = "12346789";
    for (int32_t n = 2; n <= 11; ++n) {
        for (int i = 0; i < perLevel; ++i) {
            std::string a, b;
            for (int32_t k = 0; k < n; ++k) {
                a.push_back(four[static_cast<size_t>(k + i) % 4]);
                b.push_back(eight[static_cast<size_t>(k * 3 + i) % 8]);
            }
            rows.push_back(KXStepRow(id++, a, 4));
            rows.push_back(KXStepRow(id++, b, 8));
        }
    }
    return rows;
}
