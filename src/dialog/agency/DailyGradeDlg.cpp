// The daily grade dialog's screen: the calendar lists, the four charts built on their hosts and
// the reply that fills both. The arithmetic is in DailyGradeDlg_Rules.cpp.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/agency/DailyGradeDlg.h"
#include "dialog/task/TaskDialogs_local.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MrvMath.h"

namespace {

constexpr uint32_t    GRADE_LABEL_COLOUR      = 0xFF86520Eu;
constexpr int32_t     GRADE_LABEL_HEIGHT      = 13;
constexpr int32_t     GRADE_LABEL_WEIGHT      = 700;
// The order is a contract: OnDailyGradeAck fills its lists in this order, and ShowProductChart
// uses the product number 1 to 3 as the index, leaving 0 for the gross chart.
constexpr const char* GRADE_CHART_HOSTS[]     = {"GrossTurnoverChart", "RecordTurnoverChart",
                                                 "FilmTurnoverChart", "MagazineTurnoverChart"};
constexpr const char* GRADE_TURNOVER_TITLES[] = {"LabelRecordTurnover.an", "LabelFilmTurnover.an",
                                                 "LabelMagazineTurnover.an"};

std::tm GradeLocalNow() {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetLocalTimeNow() : LocalTimeNow();
}

// Null comes back for a null host or a failed Create, after the half-made label is freed, so
// callers must check it. A label that was made is left to its host.
Ctl2D::CCtlLabel* GradeLabel(Ctl2D::CCtlStatic* host, const char* picture,
                             const dailygrade::Rect& r) {
    if (host == nullptr) {
        return nullptr;
    }
    auto* const   label = new Ctl2D::CCtlLabel();
    const DevRect rect{r.left, r.top, r.right, r.bottom};
    if (!label->Create(picture, &rect, host)) {
        delete label;
        return nullptr;
    }
    return label;
}

void GradeAxisStyle(Ctl2D::CCtlLabel* label, uint32_t align) {
    if (label == nullptr) {
        return;
    }
    label->SetTextColour(GRADE_LABEL_COLOUR);
    label->SetFontName(Gbk("宋体"));
    label->SetFontHeight(GRADE_LABEL_HEIGHT);
    label->SetFontWeight(GRADE_LABEL_WEIGHT);
    label->SetAlign(align);
}

Ctl2D::CCtlReportList* GradeList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(dailyui::Find(name));
}

// The number a label's text starts with, as the chart reads its own axis back.
float GradeLeadingNumber(const Ctl2D::CCtlLabel* label) {
    // strtof stops at the unit, so "30万" reads as 30; a missing label reads as 0.
    return label != nullptr ? std::strtof(label->GetText().c_str(), nullptr) : 0.0f;
}

}  // namespace

// --- the chart ------------------------------------------------------------------------------

CTurnoverChart::CTurnoverChart(Ctl2D::CCtlEventSink* host) : m_host(host), m_unit(Gbk("万")) {
    // Without a static control as host the labels stay null and the chart is inert: PlotTurnover
    // gives up when it finds no origin label.
    auto* const parent = dynamic_cast<Ctl2D::CCtlStatic*>(host);
    if (parent == nullptr) {
        return;
    }
    const CPicFolderScope scope(CDailyGradeDlg::PICTURES);
    m_origin = GradeLabel(parent, "empty.an", dailygrade::OriginLabelRect());
    GradeAxisStyle(m_origin, Ctl2D::TEXT_RIGHT);
    for (int32_t i = 0; i < dailygrade::CHART_DAYS; ++i) {
        m_x[static_cast<size_t>(i)] = GradeLabel(parent, "empty.an", dailygrade::XLabelRect(i));
        GradeAxisStyle(m_x[static_cast<size_t>(i)], Ctl2D::TEXT_CENTRE);
    }
    for (int32_t k = 0; k < dailygrade::CHART_ROWS; ++k) {
        m_y[static_cast<size_t>(k)] = GradeLabel(parent, "empty.an", dailygrade::YLabelRect(k));
        GradeAxisStyle(m_y[static_cast<size_t>(k)], Ctl2D::TEXT_RIGHT);
    }
    const dailygrade::Rect none{};
    for (int32_t i = 0; i < dailygrade::CHART_DAYS; ++i) {
        Ctl2D::CCtlLabel* const point    = GradeLabel(parent, "Dot.an", none);
        m_points[static_cast<size_t>(i)] = point;
        if (point == nullptr) {
            continue;
        }
        const dailygrade::PointBase base =
            dailygrade::PointBasePosition(i, point->GetWidth(), point->GetHeight());
        point->m_x                      = base.x;
        point->m_y                      = base.y;
        // PlotTurnover moves the point, so its resting height is kept here to start each plot from
        // the axis and not from the last position.
        m_baseY[static_cast<size_t>(i)] = point->m_y;
        point->Show(false);
    }
    for (auto& segment : m_segments) {
        segment = GradeLabel(parent, "Line.an", none);
        if (segment != nullptr) {
            segment->Show(false);
        }
    }
}

// --- the dialog -----------------------------------------------------------------------------

CDailyGradeDlg::CDailyGradeDlg() : m_clock(&GradeLocalNow) {}

CDailyGradeDlg::~CDailyGradeDlg() = default;  // the controls belong to the UI tree

void CDailyGradeDlg::RegisterHandlers() {
    AddHandler(MSG_AGENCY_DAILY_GRADE, &CDailyGradeDlg::OnDailyGradeAck);
    AddWaitControl("WinDailyGradeDlg");
    SetEffectFlags(true, true, true);
}

void CDailyGradeDlg::CreateLayout() {
    // On a failed load nothing is bound, no chart is made and no request goes out.
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this);
    dailyui::Bind("Record", [this] { ShowProductChart(1); });
    dailyui::Bind("Film", [this] { ShowProductChart(2); });
    dailyui::Bind("Magazine", [this] { ShowProductChart(3); });
    dailyui::Bind("ForwardCalendar", [this] { ShowPage(true); });
    dailyui::Bind("ForwardGradeStandard", [this] { ShowPage(false); });
    dailyui::Bind("CalendarPrevious", [this] { StepMonth(-1); });
    dailyui::Bind("CalendarNext", [this] { StepMonth(1); });
    for (size_t i = 0; i < m_charts.size(); ++i) {
        m_charts[i] = std::make_unique<CTurnoverChart>(dailyui::Find(GRADE_CHART_HOSTS[i]));
    }
    // The calendar is filled before the request goes out, so it does not depend on the reply; this
    // also sets the month that RefreshCalendarGrades works on.
    const std::tm today = m_clock();
    FillCalendar(today.tm_year + 1900, today.tm_mon + 1);
    ShowPage(true);
    CMsg request(MSG_AGENCY_DAILY_GRADE_REQUEST);
    SendAndWait(&request, 1);
}

void CDailyGradeDlg::ShowPage(bool calendar) {
    dailyui::Show("WinCalendar", calendar);
    dailyui::Show("WinGradeStandard", !calendar);
}

// Rebuilds both lists from nothing, which also drops the grade pictures; whoever changes the month
// must call RefreshCalendarGrades afterwards, as StepMonth does.
void CDailyGradeDlg::FillCalendar(int32_t year, int32_t month) {
    m_year  = year;
    m_month = month;
    char title[64];
    std::snprintf(title, sizeof title, "%d%s%d%s", year, Gbk("年").c_str(), month,
                  Gbk("月").c_str());
    dailyui::SetLabelText("Years", title);
    Ctl2D::CCtlReportList* const days = GradeList("CalendarList");
    Ctl2D::CCtlReportList* const mask = GradeList("CalendarMaskList");
    for (Ctl2D::CCtlReportList* list : {days, mask}) {
        if (list != nullptr) {
            list->DeleteAllItems();
            list->UpdateScrollRange();
        }
    }
    const CPicFolderScope scope(PICTURES);
    const auto            cells = dailygrade::CalendarCells(year, month);
    for (int32_t r = 0; r < dailygrade::CAL_ROWS; ++r) {
        for (Ctl2D::CCtlReportList* list : {days, mask}) {
            if (list != nullptr) {
                list->InsertItemAt(r, "");
            }
        }
        for (int32_t c = 0; c < dailygrade::CAL_COLUMNS; ++c) {
            const dailygrade::CalendarCell& cell =
                cells[static_cast<size_t>(r * dailygrade::CAL_COLUMNS + c)];
            if (days != nullptr) {
                // Each weekday takes two columns of the day list, the number in 2c and the grade
                // picture in 2c + 1, while the mask list has one column a weekday. Wednesday, c =
                // 3, has its number in column 6 and its grade in 7.
                const std::string text = " " + std::to_string(cell.shown);
                days->SetItemText(r, 2 * c, text.c_str(), 0, cell.colour);
                days->SetCellAnimation(r, 2 * c, cell.outside ? "empty.an" : "Date.an");
            }
            if (mask != nullptr) {
                mask->SetCellAnimation(r, c, cell.outside ? "DateMask.an" : "empty.an");
            }
        }
    }
}

void CDailyGradeDlg::RefreshCalendarGrades() {
    Ctl2D::CCtlReportList* const days = GradeList("CalendarList");
    if (days == nullptr) {
        return;
    }
    const int32_t         start  = dailygrade::GradeStartIndex(m_year, m_month, m_clock());
    const auto            grades = dailygrade::CellGrades(start, m_grades);
    const CPicFolderScope scope(PICTURES);
    for (int32_t cell = 0; cell < dailygrade::CAL_CELLS; ++cell) {
        const uint8_t grade = grades[static_cast<size_t>(cell)];
        // 0 marks a cell without a figure, as GetDayGrade gives 1 to 8; such a cell keeps what it
        // shows.
        if (grade == 0) {
            continue;
        }
        const std::string picture = std::to_string(grade) + ".an";
        days->SetCellAnimationAt(cell / dailygrade::CAL_COLUMNS,
                                 2 * (cell % dailygrade::CAL_COLUMNS) + 1, picture.c_str(), 0, -5);
    }
}

void CDailyGradeDlg::StepMonth(int32_t delta) {
    // Counting months from year 0 makes the year turn by itself: January 2024 less one is 24288 -
    // 1 = 24287, which gives year 2023 and remainder 11, December.
    const int32_t months = m_year * 12 + (m_month - 1) + delta;
    FillCalendar(months / 12, months % 12 + 1);
    RefreshCalendarGrades();
}

void CDailyGradeDlg::ShowProductChart(int32_t product) {
    if (product < 1 || product > 3) {
        return;
    }
    if (auto* const title = dynamic_cast<Ctl2D::CCtlStatic*>(dailyui::Find("Turnover"))) {
        const CPicFolderScope scope(PICTURES);
        // A title picture that cannot be set costs only the title: the exception ends here and the
        // charts below still switch.
        try {
            title->SetBackground(GRADE_TURNOVER_TITLES[product - 1], nullptr);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the turnover title cannot be shown: %s", e.what());
        }
    }
    // Starts from 1, so the gross chart at index 0 stays as it is beside the chosen product's.
    for (int32_t i = 1; i <= 3; ++i) {
        dailyui::Show(GRADE_CHART_HOSTS[i], i == product);
    }
}

// Values come newest first, in single units, while the chart runs from oldest at the left to
// newest at the right. The order of steps matters: the labels are written first, then read back as
// the scale for the points, and the segments are laid between the points once those have moved.
void CDailyGradeDlg::PlotTurnover(CTurnoverChart& chart, const std::vector<uint32_t>& values,
                                  int32_t count) {
    count = std::clamp(
        count, 0, std::min<int32_t>(dailygrade::CHART_DAYS, static_cast<int32_t>(values.size())));
    const uint32_t step = dailygrade::ChartStep(values.data(), count);
    for (int32_t k = 0; k < dailygrade::CHART_ROWS; ++k) {
        if (Ctl2D::CCtlLabel* const label = chart.GetYLabel(k)) {
            // For a largest value of 1,200,000 the step is 30 and the rows read 30, 60, 90, 120
            // and 150.
            label->SetText(std::to_string((k + 1) * step) + chart.GetUnit());
        }
    }
    const auto dates = dailygrade::ChartDates(m_clock());
    for (int32_t i = 0; i < dailygrade::CHART_DAYS; ++i) {
        if (Ctl2D::CCtlLabel* const label = chart.GetXLabel(i)) {
            const dailygrade::MonthDay& d = dates[static_cast<size_t>(i)];
            label->SetText(std::to_string(d.month) + "/" + std::to_string(d.day));
        }
    }
    Ctl2D::CCtlLabel* const origin = chart.GetOrigin();
    Ctl2D::CCtlLabel* const first  = chart.GetYLabel(0);
    Ctl2D::CCtlLabel* const last   = chart.GetYLabel(dailygrade::CHART_ROWS - 1);
    if (origin == nullptr || first == nullptr || last == nullptr) {
        return;
    }
    // h1 runs from the axis to the middle of the first row's label, undoing the offsets of the
    // label rectangles: tops of 247 and 188 give 242 - 198 = 44. span covers the four rows above,
    // 188 - 12 = 176.
    const float h1   = (origin->m_y - 5) - (first->m_y + 10);
    const float span = first->m_y - last->m_y;
    const float l1   = GradeLeadingNumber(first);
    const float l5   = GradeLeadingNumber(last);
    for (int32_t i = 0; i < dailygrade::CHART_DAYS; ++i) {
        Ctl2D::CCtlLabel* const point = chart.GetPoint(i);
        if (point == nullptr) {
            continue;
        }
        point->m_y = chart.GetBaseY(i);
        // Missing days are the oldest, at the left: with count 3, points 0 to 3 are hidden and 4
        // to 6 take values[2], values[1] and values[0].
        if (i < dailygrade::CHART_DAYS - count) {
            point->Show(false);
            continue;
        }
        const float v = static_cast<float>(values[static_cast<size_t>(6 - i)]) * 0.0001f;
        point->m_y -= dailygrade::PointRise(v, l1, l5, h1, span);
        point->Show(true);
    }
    // All are hidden first, or a shorter list would leave segments of the last plot standing.
    for (int32_t i = 0; i < dailygrade::CHART_DAYS - 1; ++i) {
        if (Ctl2D::CCtlLabel* const segment = chart.GetSegment(i)) {
            segment->Show(false);
        }
    }
    int32_t left = -1;
    for (int32_t i = dailygrade::CHART_DAYS - count; i < dailygrade::CHART_DAYS; ++i) {
        if (left >= 0) {
            Ctl2D::CCtlLabel* const a       = chart.GetPoint(left);
            Ctl2D::CCtlLabel* const b       = chart.GetPoint(i);
            Ctl2D::CCtlLabel* const segment = chart.GetSegment(left);
            if (a != nullptr && b != nullptr && segment != nullptr) {
                const float height = static_cast<float>(segment->GetHeight());
                // The segment starts at the left point's centre; half its own height is taken off
                // so that its middle line, not its top edge, passes through there.
                segment->m_x       = a->m_x + static_cast<float>(a->GetWidth()) * 0.5f;
                segment->m_y   = a->m_y + static_cast<float>(a->GetHeight()) * 0.5f - height * 0.5f;
                const float dy = b->m_y - a->m_y;
                const float dx = static_cast<float>(dailygrade::XLabelRect(i).left -
                                                    dailygrade::XLabelRect(left).left);
                const float angle       = std::atan2(dy, dx);
                // A tilted line must be longer to cross the same column: at 45 degrees the factor
                // is 1 / cos = 1.41. dx is 51 for neighbours, so the angle stays short of vertical
                // and the cosine above 0.
                segment->m_scaleX       = static_cast<float>(i - left) / std::cos(angle);
                segment->m_scaleY       = 1.0f;
                // Scaling and rotation share one pivot, the middle of the left edge, so the start
                // stays on the left point.
                segment->m_scaleCentreX = 0.0f;
                segment->m_scaleCentreY = height * 0.5f;
                // The screen's y runs down, as dy does: the sprite turns by the angle itself,
                // or a rising line would fall.
                segment->m_rotation     = QuatRotationAxis(Vec3{0.0f, 0.0f, 1.0f}, angle);
                segment->m_rotCentreX   = 0.0f;
                segment->m_rotCentreY   = height * 0.5f;
                segment->Show(true);
            }
        }
        left = i;
    }
}

void CDailyGradeDlg::OnDailyGradeAck(CMsg* msg) {
    std::vector<dailygrade::DayFigures> days;
    // A reply that cannot be read leaves the grades and charts as they were.
    if (msg == nullptr || !dailygrade::ReadDailyGrades(*msg, days)) {
        return;
    }
    // Splits the days into one list a chart, in the order of GRADE_CHART_HOSTS, and grades each
    // day; the charts take at most seven, while the calendar can draw on all that were sent.
    std::array<std::vector<uint32_t>, 4> lists;
    m_grades.clear();
    for (const dailygrade::DayFigures& day : days) {
        lists[0].push_back(day.gross);
        lists[1].push_back(day.record);
        lists[2].push_back(day.film);
        lists[3].push_back(day.magazine);
        m_grades.push_back(
            static_cast<uint8_t>(GetDayGrade(day.gross, day.numerator, day.denominator)));
    }
    const int32_t shown =
        std::min<int32_t>(static_cast<int32_t>(days.size()), dailygrade::CHART_DAYS);
    for (size_t i = 0; i < m_charts.size(); ++i) {
        if (m_charts[i] != nullptr) {
            PlotTurnover(*m_charts[i], lists[i], shown);
        }
    }
    // All the charts are plotted by now, so switching products later needs no new figures. The
    // grades go to the month now shown, which may have been stepped since the request.
    ShowProductChart(1);
    RefreshCalendarGrades();
}
