// Any bytes as the customers' target table ("CustomerInfo.txt"), the customer kinds (63055) or
// the daily grades (63075): each reader takes whole rows or messages, or answers false, and never
// reads outside its input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzMessage.h"
#include "dialog/agency/CustomerDlg.h"
#include "dialog/agency/DailyGradeDlg.h"
#include "net/MsgIds.h"
#include "state/vevivstar/StateVevivStar_local.h"

namespace fuzz_agency_shop {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t* body  = data + 1;
    const size_t   bytes = size - 1;
    switch (data[0] % 3) {
        case 0: {
            const auto rows = CCustomerDlg::ParseCustomerInfo(
                std::string_view(reinterpret_cast<const char*>(body), bytes));
            for (int32_t place = 0; place < 64; ++place) {
                CCustomerDlg::TargetOf(rows, place, place % 6);
            }
            break;
        }
        case 1: {
            CMsg                       msg = FuzzMessage(MSG_AGENCY_CUSTOMER_KINDS, body, bytes);
            agency::CustomerKindsReply reply;
            agency::ReadCustomerKinds(msg, reply);
            break;
        }
        default: {
            CMsg msg = FuzzMessage(MSG_AGENCY_DAILY_GRADE, body, bytes);
            std::vector<dailygrade::DayFigures> days;
            if (dailygrade::ReadDailyGrades(msg, days)) {
                for (const dailygrade::DayFigures& day : days) {
                    CDailyGradeDlg::GetDayGrade(day.gross, day.numerator, day.denominator);
                }
            }
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_agency_shop
