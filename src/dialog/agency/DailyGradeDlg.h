#pragma once

// The agency's daily grades: a month calendar in which every past day carries its grade (1 to
// 8, from the day's gross turnover and rate), four line charts of the last seven days' gross,
// record, film and magazine turnover, and a page with the grade standard. The figures are asked
// for once an opening; stepping months reuses them. Dates come from the injected local clock.

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"

class CMsg;
namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
}  // namespace Ctl2D

namespace dailygrade {

constexpr int32_t CAL_ROWS    = 5;
constexpr int32_t CAL_COLUMNS = 7;
constexpr int32_t CAL_CELLS   = CAL_ROWS * CAL_COLUMNS;
constexpr int32_t CHART_DAYS  = 7;
constexpr int32_t CHART_ROWS  = 5;

// 0 = Sunday.
int32_t Weekday(int32_t year, int32_t month, int32_t day);
// Month 0 is the December before January.
int32_t DaysOfMonth(int32_t year, int32_t month);

struct CalendarCell {
    int32_t  shown   = 0;  // the day number shown
    bool     outside = false;
    uint32_t colour  = 0;
};
// The five weeks shown for a month, row by row: the last days of the month before lead, the
// first days of the next one follow; days that need a sixth row are not shown.
std::array<CalendarCell, CAL_CELLS> CalendarCells(int32_t year, int32_t month);

// The cell of the calendar (year, month) that holds the day before `today`, counted back from
// the first cell: -1 when `today` is the first cell's day or earlier.
int32_t GradeStartIndex(int32_t year, int32_t month, const std::tm& today);
// The grade of each cell (0 none): cells from the first onwards count down from `start`, the
// day before today last; a day older than the grades has none.
std::array<uint8_t, CAL_CELLS> CellGrades(int32_t start, const std::vector<uint8_t>& grades);

// The y-axis step in units of 10000: 10 per half million of the largest value, 10 for none.
uint32_t ChartStep(const uint32_t* values, int32_t count);
struct MonthDay {
    int32_t month = 0, day = 0;
};
// The dates of the seven columns, a week ago first, yesterday last.
std::array<MonthDay, CHART_DAYS> ChartDates(const std::tm& today);
// How far a point of value v (units of 10000) rises above its base: the first row `h1` high
// for labels up to `l1`, the rows above spread over `span` up to `l5`. A label of 0 raises
// nothing.
float PointRise(float v, float l1, float l5, float h1, float span);

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Reply 63075, read whole: false (logged) when a count runs below 0 or past the body.
struct DayFigures {
    uint32_t numerator = 0, denominator = 0, gross = 0, record = 0, film = 0, magazine = 0;
};
bool ReadDailyGrades(CMsg& msg, std::vector<DayFigures>& out);

Rect OriginLabelRect();
struct PointBase {
    float x = 0, y = 0;
};
// Where point i of a w x h picture sits before it rises: centred on its column and the x axis.
PointBase PointBasePosition(int32_t i, int32_t w, int32_t h);
Rect      XLabelRect(int32_t i);
Rect      YLabelRect(int32_t k);

}  // namespace dailygrade

// One turnover chart on its host control: the origin label, seven x and five y labels, seven
// points and six segments, all made as the host's children.
class CTurnoverChart {
public:
    explicit CTurnoverChart(Ctl2D::CCtlEventSink* host);

    Ctl2D::CCtlEventSink* GetHost() const { return m_host; }
    Ctl2D::CCtlLabel*     GetOrigin() const { return m_origin; }
    Ctl2D::CCtlLabel*     GetXLabel(int32_t i) const { return m_x[static_cast<size_t>(i)]; }
    Ctl2D::CCtlLabel*     GetYLabel(int32_t k) const { return m_y[static_cast<size_t>(k)]; }
    Ctl2D::CCtlLabel*     GetPoint(int32_t i) const { return m_points[static_cast<size_t>(i)]; }
    Ctl2D::CCtlLabel*     GetSegment(int32_t i) const { return m_segments[static_cast<size_t>(i)]; }
    const std::string&    GetUnit() const { return m_unit; }
    float                 GetBaseY(int32_t i) const { return m_baseY[static_cast<size_t>(i)]; }

private:
    Ctl2D::CCtlEventSink*                                     m_host   = nullptr;
    Ctl2D::CCtlLabel*                                         m_origin = nullptr;
    std::array<Ctl2D::CCtlLabel*, dailygrade::CHART_DAYS>     m_x{};
    std::array<Ctl2D::CCtlLabel*, dailygrade::CHART_ROWS>     m_y{};
    std::array<Ctl2D::CCtlLabel*, dailygrade::CHART_DAYS>     m_points{};
    std::array<Ctl2D::CCtlLabel*, dailygrade::CHART_DAYS - 1> m_segments{};
    std::array<float, dailygrade::CHART_DAYS>                 m_baseY{};
    std::string                                               m_unit;  // GBK
};

class CDailyGradeDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT   = "VevivStarDialog\\DailyGradeDlg\\DailyGradeDlg.xml";
    static constexpr const char* PICTURES = "VevivStarDialog\\DailyGradeDlg\\";
    using Clock                           = std::tm (*)();

    CDailyGradeDlg();
    ~CDailyGradeDlg() override;

    // Rate = numerator x 100 / denominator; a day without a denominator has rate 0.
    static int32_t GetDayGrade(uint32_t gross, uint32_t numerator, uint32_t denominator);

    void SetClock(Clock clock) { m_clock = clock; }  // tests pin the date

    void FillCalendar(int32_t year, int32_t month);
    void RefreshCalendarGrades();
    void PlotTurnover(CTurnoverChart& chart, const std::vector<uint32_t>& values, int32_t count);

    const std::vector<uint8_t>& GetDayGrades() const { return m_grades; }
    CTurnoverChart* GetChart(int32_t i) const { return m_charts[static_cast<size_t>(i)].get(); }
    int32_t         GetYear() const { return m_year; }
    int32_t         GetMonth() const { return m_month; }
    void            StepMonth(int32_t delta);           // CalendarPrevious / CalendarNext
    void            ShowProductChart(int32_t product);  // 1 record, 2 film, 3 magazine

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;

private:
    void OnDailyGradeAck(CMsg* msg);
    void ShowPage(bool calendar);

    Clock                                          m_clock;
    std::array<std::unique_ptr<CTurnoverChart>, 4> m_charts;
    std::vector<uint8_t>                           m_grades;
    int32_t                                        m_year  = 0;
    int32_t                                        m_month = 0;
};
