// The shared house's description in its two wire forms. The texts are cut to their fields on a
// whole GBK character, as every text from the server is.

#include "HouseInfo.h"

#include <utility>

#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

template <class T>
T ReadHouseValue(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// The two forms order their fields differently; both read nothing after an id of 0, end with
// the dissolve state and the value, and are kept only when whole.
enum class HouseInfoForm { Description, InfoDialog };

bool ReadHouseInfoForm(CMsg& msg, CHouseInfo& info, HouseInfoForm form) {
    CHouseInfo read = info;
    read.m_houseId  = ReadHouseValue<int32_t>(msg);
    if (read.m_houseId != 0) {
        std::string date, second, resident;
        read.m_district = ReadHouseValue<uint8_t>(msg);
        if (form == HouseInfoForm::Description) {
            read.m_houseType = ReadHouseValue<uint8_t>(msg);
            msg >> date >> second >> resident;
        } else {
            msg >> second >> date;
            read.m_houseType = ReadHouseValue<uint8_t>(msg);
            msg >> resident;
        }
        read.m_dissolveState = ReadHouseValue<uint8_t>(msg);
        read.m_value         = ReadHouseValue<int32_t>(msg);
        read.m_dateText      = GbkTruncate(date, HOUSE_DATE_TEXT_MAX);
        read.m_secondText    = GbkTruncate(second, HOUSE_SECOND_TEXT_MAX);
        read.m_residentName  = GbkTruncate(resident, HOUSE_RESIDENT_NAME_MAX);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("house description in message %u came short; ignored", msg.GetID());
        return false;
    }
    info = std::move(read);
    return true;
}

}  // namespace

bool ReadHouseInfo13021(CMsg& msg, CHouseInfo& info) {
    return ReadHouseInfoForm(msg, info, HouseInfoForm::Description);
}

bool ReadHouseInfo2081(CMsg& msg, CHouseInfo& info) {
    return ReadHouseInfoForm(msg, info, HouseInfoForm::InfoDialog);
}
