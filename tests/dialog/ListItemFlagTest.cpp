/*
 * Checks that SetListItemFlag flags one row of a list and returns that row, and that an index
 * outside the rows or a null list gives null and flags nothing. The small list used here counts
 * its flagged rows, so a stray write to another row shows in the count.
 */
#include "dialog/ListItemFlag.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CRow {
    uint8_t flag = 0;
};

class CList {
public:
    explicit CList(int32_t rows) : m_rows(static_cast<size_t>(rows)) {}
    int32_t GetItemCount() const { return static_cast<int32_t>(m_rows.size()); }
    // No bounds check here, so the caller must compare the index with GetItemCount first: with 3
    // rows, index 3 is already one past the end.
    CRow*   GetRowData(int32_t row) { return &m_rows[static_cast<size_t>(row)]; }
    int     Flagged() const {
        int count = 0;
        for (const CRow& row : m_rows) {
            count += row.flag != 0 ? 1 : 0;
        }
        return count;
    }

private:
    std::vector<CRow> m_rows;
};

TEST(SetListItemFlag, MarksTheRowOfTheIndexAndNothingOutsideTheRows) {
    const struct {
        int32_t rows, index;
        bool    marked;
    } cases[] = {{3, 0, true}, {3, 2, true}, {3, 3, false}, {0, 0, false}, {3, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, index " << c.index);
        CList       list(c.rows);
        CRow* const row = SetListItemFlag(&list, c.index, 1);
        EXPECT_EQ(row != nullptr, c.marked);
        EXPECT_EQ(list.Flagged(), c.marked ? 1 : 0);
        if (c.marked) {
            EXPECT_EQ(row, list.GetRowData(c.index));
        }
    }
    // The cast gives the null a list type to deduce from.
    EXPECT_EQ(SetListItemFlag(static_cast<CList*>(nullptr), 0, 1), nullptr);
}

}  // namespace
