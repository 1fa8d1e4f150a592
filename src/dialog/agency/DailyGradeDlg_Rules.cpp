// The daily grade dialog's arithmetic: the calendar's weeks, which cell carries which day's
// grade, the grade rule and the charts' geometry. Nothing here touches a control.

#include <algorithm>
#include <cmath>

#include "dialog/agency/DailyGradeDlg.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace dailygrade {

namespace {

constexpr float    CHART_X0       = 66.0f;
constexpr float    CHART_Y0       = 242.0f;
constexpr float    CHART_COLUMN   = 51.0f;
constexpr float    CHART_ROW      = 44.0f;
constexpr uint32_t COLOUR_WEEKEND = 0xFFFF0000u;
constexpr uint32_t COLOUR_DAY     = 0xFFFFFFFFu;
constexpr uint32_t COLOUR_FADE    = 0x20000000u;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count with the year before, so the leap day is the last day of the
    // shifted year. For 1970-01-01 that gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and
    // 584388 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int32_t Trunc(float v) {
    return static_cast<int32_t>(v);
}

}  // namespace

// January and February are taken as months 13 and 14 of the year before. 1 March 2024 sums to
// 2525, which leaves 5, Friday.
int32_t Weekday(int32_t year, int32_t month, int32_t day) {
    if (month == 1 || month == 2) {
        month += 12;
        year -= 1;
    }
    const int32_t w =
        (day + 2 * month + 3 * (month + 1) / 5 + year + year / 4 - year / 100 + year / 400 + 1) % 7;
    return w < 0 ? w + 7 : w;
}

int32_t DaysOfMonth(int32_t year, int32_t month) {
    switch (month) {
        case 2: {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            return leap ? 29 : 28;
        }
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        // Also serves month 0, so callers may pass month - 1 for January without changing the
        // year.
        default:
            return 31;
    }
}

std::array<CalendarCell, CAL_CELLS> CalendarCells(int32_t year, int32_t month) {
    std::array<CalendarCell, CAL_CELLS> cells{};
    const int32_t                       w       = Weekday(year, month, 1);
    const int32_t                       before  = DaysOfMonth(year, month - 1);
    const int32_t                       days    = DaysOfMonth(year, month);
    // March 2024 starts on a Friday, w = 5, after a February of 29 days, so the count starts at
    // 25, runs to 29 and begins again at 1 in column 5.
    int32_t                             running = w != 0 ? before - w + 1 : 1;
    for (int32_t r = 0; r < CAL_ROWS; ++r) {
        for (int32_t c = 0; c < CAL_COLUMNS; ++c) {
            CalendarCell& cell = cells[static_cast<size_t>(r * CAL_COLUMNS + c)];
            cell.outside       = (r == 0 && c < w) || running > days;
            // In the first row a large number is a day of the month before, such as a 31 ahead of
            // a 30-day month, and must not be wrapped.
            cell.shown         = r != 0 && running > days ? running - days : running;
            cell.colour        = c == 0 || c == 6 ? COLOUR_WEEKEND : COLOUR_DAY;
            if (cell.outside) {
                cell.colour -= COLOUR_FADE;
            }
            // The restart is bound to the first row, as the month itself can reach the same number
            // later.
            running = r == 0 && running == before ? 1 : running + 1;
        }
    }
    return cells;
}

int32_t GradeStartIndex(int32_t year, int32_t month, const std::tm& today) {
    const int32_t w = Weekday(year, month, 1);
    int64_t       first;
    if (w != 0) {
        const int32_t prevYear  = month == 1 ? year - 1 : year;
        const int32_t prevMonth = month == 1 ? 12 : month - 1;
        first = DaysFromCivil(prevYear, prevMonth, DaysOfMonth(year, month - 1) - w + 1);
    } else {
        first = DaysFromCivil(year, month, 1);
    }
    const int64_t now   = DaysFromCivil(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    // For March 2024 seen on the 10th, the first cell is 25 February, 14 days back, so the index
    // is 13: cell 0 takes grades[13] and cell 13, the 9th, takes grades[0].
    const int64_t index = now - first - 1;
    return index < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(index, INT32_MAX));
}

std::array<uint8_t, CAL_CELLS> CellGrades(int32_t start, const std::vector<uint8_t>& grades) {
    std::array<uint8_t, CAL_CELLS> out{};
    int32_t                        index = start;
    if (index < 0) {
        return out;
    }
    for (int32_t cell = 0; cell < CAL_CELLS; ++cell) {
        // An index past the list leaves the cell at 0, but the walk goes on, since later cells
        // need smaller indices.
        if (static_cast<size_t>(index) < grades.size()) {
            out[static_cast<size_t>(cell)] = grades[static_cast<size_t>(index)];
        }
        if (index == 0) {
            break;
        }
        --index;
    }
    return out;
}

uint32_t ChartStep(const uint32_t* values, int32_t count) {
    if (count <= 0 || values == nullptr) {
        return 10;
    }
    const uint32_t largest = *std::max_element(values, values + count);
    // The fifth label is five steps, so it lies above the largest value: 499,999 gives step 10 and
    // a top of 50, 500,000 gives 20 and 100.
    return (largest / 500000 + 1) * 10;
}

std::array<MonthDay, CHART_DAYS> ChartDates(const std::tm& today) {
    std::array<MonthDay, CHART_DAYS> dates{};
    const int32_t                    month  = today.tm_mon + 1;
    const int32_t                    before = DaysOfMonth(today.tm_year + 1900, month - 1);
    for (int32_t i = 0; i < CHART_DAYS; ++i) {
        // d is seven more than the day wanted, so up to 7 it falls in the month before. On 3 March
        // 2024 the columns run from 25 to 29 February, then 1 and 2 March.
        const int32_t d  = today.tm_mday + i;
        MonthDay&     md = dates[static_cast<size_t>(i)];
        if (d <= 7) {
            md.month = month - 1 == 0 ? 12 : month - 1;
            md.day   = d + before - 7;
        } else {
            md.month = month;
            md.day   = d - 7;
        }
    }
    return dates;
}

float PointRise(float v, float l1, float l5, float h1, float span) {
    if (l1 <= 0.0f) {
        return 0.0f;
    }
    // The second test keeps the division below from a zero divisor. With labels 10 to 50, h1 44
    // and span 176, a v of 5 rises 22 and a v of 30 rises 44 + 88 = 132, three rows.
    if (v < l1 || l5 <= l1) {
        return v * h1 / l1;
    }
    return h1 + span * (v - l1) / (l5 - l1);
}

Rect OriginLabelRect() {
    return {Trunc(CHART_X0 - 5) - 50, Trunc(CHART_Y0 + 5), Trunc(CHART_X0 - 5),
            Trunc(CHART_Y0 + 20)};
}

PointBase PointBasePosition(int32_t i, int32_t w, int32_t h) {
    return {static_cast<float>(i + 1) * CHART_COLUMN + CHART_X0 - static_cast<float>(w) * 0.5f,
            CHART_Y0 - static_cast<float>(h) * 0.5f};
}

Rect XLabelRect(int32_t i) {
    Rect r;
    r.left   = Trunc(static_cast<float>(i + 1) * CHART_COLUMN + CHART_X0 - CHART_COLUMN * 0.5f);
    r.right  = Trunc(static_cast<float>(r.left) + CHART_COLUMN);
    r.top    = Trunc(CHART_Y0 + 6);
    r.bottom = r.top + 20;
    return r;
}

// Twenty high around its row line: k = 0 spans 188 to 208 about 198. PlotTurnover adds the same 10
// back, so change both together.
Rect YLabelRect(int32_t k) {
    Rect r;
    r.right  = Trunc(CHART_X0 - 6);
    r.left   = r.right - 50;
    r.top    = Trunc(CHART_Y0 - static_cast<float>(k + 1) * CHART_ROW - 10);
    r.bottom = Trunc(CHART_Y0 - static_cast<float>(k + 1) * CHART_ROW + 10);
    return r;
}

}  // namespace dailygrade

int32_t CDailyGradeDlg::GetDayGrade(uint32_t gross, uint32_t numerator, uint32_t denominator) {
    static constexpr uint32_t TURNOVER[] = {1, 3, 50, 100, 250, 500, 1000};
    static constexpr uint32_t RATE[]     = {50, 70, 80, 90, 95, 100, 100};
    // Without a denominator the day has no rate: it counts as 0.
    const uint64_t rate = denominator == 0 ? 0 : uint64_t{numerator} * 100 / uint64_t{denominator};
    // The first threshold missed by turnover or rate sets the grade, so the weaker of the two
    // decides: 600,000 at 85 passes three rows, fails the fourth and gets 4.
    for (int32_t i = 0; i < 7; ++i) {
        if (uint64_t{gross} < uint64_t{TURNOVER[i]} * 10000 || rate < RATE[i]) {
            return i + 1;
        }
    }
    return 8;
}

bool dailygrade::ReadDailyGrades(CMsg& msg, std::vector<DayFigures>& out) {
    constexpr size_t DAY_BYTES = 6 * 4 + 1;  // six counts and at least the string's end
    uint32_t         raw       = 0;
    MsgReadDword(msg, raw);
    const int32_t n = static_cast<int32_t>(raw);
    // Checked before the vector is sized, and by division so that a huge count cannot overflow a
    // product.
    if (msg.IsBad() || n < 0 || static_cast<size_t>(n) > msg.GetRemaining() / DAY_BYTES) {
        MRV_LOG_WARNING("the daily grades promise %d days; the body has %zu bytes left; ignored", n,
                        msg.GetRemaining());
        return false;
    }
    std::vector<DayFigures> days(static_cast<size_t>(n));
    for (DayFigures& day : days) {
        for (uint32_t* field : {&day.numerator, &day.denominator, &day.gross, &day.record,
                                &day.film, &day.magazine}) {
            MsgReadDword(msg, *field);
        }
        char unused[64];
        msg.ReadString(unused, sizeof unused);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the daily grades end early; ignored");
        return false;
    }
    // Handed over only when whole, so a failed read leaves the caller's list untouched.
    out = std::move(days);
    return true;
}
