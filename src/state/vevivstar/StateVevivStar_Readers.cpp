// The agency's reply readers. Each reads the whole reply into its record before the state
// touches anything: a count that cannot fit in what is left of the body, or a body that ends
// early, makes the reader answer false and log what it expected. Names are cut to 19 bytes on a
// whole character.

#include <cstddef>

#include "dialog/agency/AgencyReader.h"
#include "platform/LogMgr.h"
#include "state/vevivstar/StateVevivStar_local.h"

namespace agency {

static_assert(CAgencyReader::READ_NAME_BYTES == static_cast<size_t>(NAME_BYTES));

namespace {

constexpr size_t kStockRowBytes = 16;

bool ReadStockRows(CAgencyReader& in, std::vector<StockRow>& rows, const char* what) {
    int32_t n = 0;
    if (!in.Count(n, kStockRowBytes, what)) {
        return false;
    }
    rows.resize(static_cast<size_t>(n));
    for (StockRow& row : rows) {
        for (int32_t& value : row) {
            value = in.I32();
        }
    }
    return true;
}

}  // namespace

bool ReadFriendList(CMsg& msg, FriendListReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("friend list");
    }
    int32_t n = 0;
    if (!in.Count(n, 1 + 1 + 1 + 4, "friend list")) {
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        out.names.push_back(in.Str());
        in.U8();
        in.U8();
        in.I32();
    }
    return in.Done("friend list");
}

bool ReadOwnCompany(CMsg& msg, OwnCompanyReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.coins        = in.I32();
        out.level        = in.I32();
        out.exp          = in.I32();
        out.satisfaction = in.I32();
        out.evaluation   = in.I32();
    }
    return in.Done("company");
}

bool ReadAcademyList(CMsg& msg, AcademyListReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("academy list");
    }
    out.level = in.I32();
    int32_t n = 0;
    if (!in.Count(n, 1 + 12, "academy list")) {
        return false;
    }
    out.entries.resize(static_cast<size_t>(n));
    for (AcademyEntry& e : out.entries) {
        e.name    = in.Str();
        e.hours   = in.I32();
        e.seconds = in.I32();
        e.kind    = in.I32();
    }
    return in.Done("academy list");
}

bool ReadHelpStudy(CMsg& msg, HelpStudyReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.finished = in.U8();
        out.name     = in.Str();
    } else if (out.result == 1) {
        out.name = in.Str();
    }
    return in.Done("help-study result");
}

bool ReadStudyPush(CMsg& msg, StudyPushReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 1) {
        out.name = in.Str();
        out.exp  = in.I32();
    } else if (out.result == 0) {
        out.name = in.Str();
    }
    return in.Done("study notice");
}

bool ReadResearchList(CMsg& msg, size_t groups, ResearchListReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("research list");
    }
    out.level = in.I32();
    out.counts.resize(groups);
    for (int32_t& count : out.counts) {
        count = in.I32();
    }
    out.research = in.I32();
    out.seconds  = in.I32();
    return in.Done("research list");
}

bool ReadResearchSpeedUp(CMsg& msg, ResearchSpeedUpReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.money   = in.I32();
        out.seconds = in.I32();
    }
    return in.Done("research speed-up");
}

bool ReadStockList(CMsg& msg, StockListReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("stock list");
    }
    return ReadStockRows(in, out.rows, "stock list") && in.Done("stock list");
}

bool ReadProductionList(CMsg& msg, ProductionListReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("production list");
    }
    int32_t n = 0;
    if (!in.Count(n, 4 + 1 + 16, "production list")) {
        return false;
    }
    out.entries.resize(static_cast<size_t>(n));
    for (ProductionEntry& e : out.entries) {
        e.starId = in.I32();
        in.Str();
        e.kind     = in.I32();
        e.quantity = in.I32();
        e.minutes  = in.I32();
        e.seconds  = in.I32();
    }
    return in.Done("production list");
}

bool ReadStudyFinished(CMsg& msg, StudyFinishedReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.name    = in.Str();
        out.seconds = in.I32();
        if (out.seconds == 0) {
            out.exp = in.I32();
        }
    }
    return in.Done("study result");
}

bool ReadProductionFinished(CMsg& msg, ProductionFinishedReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.owner   = in.Str();
        out.starId  = in.I32();
        out.seconds = in.I32();
    }
    return in.Done("production result");
}

bool ReadHarvest(CMsg& msg, HarvestReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0 || out.result == 1 || out.result == 2 || out.result == 6) {
        out.owner  = in.Str();
        out.starId = in.I32();
        if (out.result == 0) {
            out.amount = in.I32();
        }
    }
    return in.Done("harvest result");
}

bool ReadForcedHarvest(CMsg& msg, ForcedHarvestReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.starId = in.I32();
    }
    return in.Done("forced harvest result");
}

bool ReadProductionStarted(CMsg& msg, ProductionStartedPush& out) {
    CAgencyReader in(msg);
    out.owner = in.Str();
    in.U8();
    out.starId = in.I32();
    in.Str();
    out.kind     = in.I32();
    out.quantity = in.I32();
    out.seconds  = in.I32();
    return in.Done("production notice");
}

bool ReadNewCustomer(CMsg& msg, NewCustomerPush& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.slot   = in.I32();
        out.value1 = in.I32();
        out.value2 = in.I32();
        out.opened = in.U8();
    }
    return in.Done("new customer");
}

bool ReadShopStatus(CMsg& msg, ShopStatusReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("shop status");
    }
    out.upgraded   = in.U8();
    out.popularity = in.I32();
    out.coins      = in.I32();
    out.exp        = in.I32();
    return ReadStockRows(in, out.rows, "shop status") && in.Done("shop status");
}

bool ReadFacilityLevels(CMsg& msg, FacilityLevelsReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        for (auto& level : out.levels) {
            level[0] = in.I32();
            level[1] = in.I32();
        }
    }
    return in.Done("facility levels");
}

bool ReadResultOnly(CMsg& msg, int32_t& result) {
    CAgencyReader in(msg);
    result = in.I32();
    return in.Done("result");
}

bool ReadResearchFinished(CMsg& msg, SecondsReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.seconds = in.I32();
    }
    return in.Done("research result");
}

bool ReadFriendCompanies(CMsg& msg, FriendCompaniesReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("friend companies");
    }
    int32_t n = 0;
    if (!in.Count(n, 1 + 16 + 2 + 20 + 4, "friend companies")) {
        return false;
    }
    out.entries.resize(static_cast<size_t>(n));
    for (FriendCompanyEntry& e : out.entries) {
        e.owner  = in.Str();
        e.level  = in.I32();
        e.kinds  = in.I32();
        e.valueA = in.I32();
        e.valueB = in.I32();
        e.flag1  = in.U8();
        e.flag2  = in.U8();
        for (int32_t& worn : e.worn) {
            worn = in.I32();
        }
        int32_t m = 0;
        if (!in.Count(m, 4, "friend companies")) {
            return false;
        }
        e.items.resize(static_cast<size_t>(m));
        for (int32_t& item : e.items) {
            item = in.I32();
        }
    }
    return in.Done("friend companies");
}

bool ReadFacilityCheck(CMsg& msg, FacilityCheckReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.kind    = in.I32();
        out.seconds = in.I32();
    }
    return in.Done("facility check");
}

bool ReadCompanyStars(CMsg& msg, CompanyStarsReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("company stars");
    }
    int32_t n = 0;
    if (!in.Count(n, 4 + 1 + 24 + 20 + 4, "company stars")) {
        return false;
    }
    out.entries.resize(static_cast<size_t>(n));
    for (CompanyStarEntry& e : out.entries) {
        e.id       = in.I32();
        e.name     = in.Str();
        e.level    = in.I32();
        e.gender   = in.I32();
        e.state    = in.I32();
        e.kind     = in.I32();
        e.quantity = in.I32();
        e.seconds  = in.I32();
        for (int32_t& worn : e.worn) {
            worn = in.I32();
        }
        int32_t m = 0;
        if (!in.Count(m, 8, "company stars")) {
            return false;
        }
        e.items.resize(static_cast<size_t>(m));
        for (auto& item : e.items) {
            item[0] = in.I32();
            item[1] = in.I32();
        }
    }
    return in.Done("company stars");
}

bool ReadStreet(CMsg& msg, StreetReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.name  = in.Str();
        out.state = in.I32();
    }
    return in.Done("street result");
}

bool ReadProductionSpeedUp(CMsg& msg, ProductionSpeedUpReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        out.starId  = in.I32();
        out.seconds = in.I32();
        out.money   = in.I32();
    } else if (out.result == 3) {
        out.starId = in.I32();
    }
    return in.Done("production speed-up");
}

bool ReadSatisfaction(CMsg& msg, int32_t& value) {
    CAgencyReader in(msg);
    value = in.I32();
    return in.Done("satisfaction");
}

bool ReadSatisfactionBought(CMsg& msg, SatisfactionBoughtReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result == 0) {
        in.U8();
        out.money        = in.I32();
        out.satisfaction = in.I32();
    }
    return in.Done("satisfaction purchase");
}

}  // namespace agency
