// Any body as one of the star agency state's replies, through the state's readers: each either
// reads the whole reply or answers false, and never reads outside the body.
#include <cstddef>
#include <cstdint>

#include "FuzzMessage.h"
#include "net/MsgIds.h"
#include "state/vevivstar/StateVevivStar_local.h"

namespace fuzz_agency_state {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t  pick   = data[0];
    const size_t   groups = data[1] % 16;  // the client's technology table, any size
    const uint8_t* body   = data + 2;
    const size_t   bytes  = size - 2;
    CMsg           msg    = FuzzMessage(MSG_AGENCY_COMPANY, body, bytes);
    switch (pick % 27) {
        case 0: {
            agency::FriendListReply r;
            agency::ReadFriendList(msg, r);
            break;
        }
        case 1: {
            agency::OwnCompanyReply r;
            agency::ReadOwnCompany(msg, r);
            break;
        }
        case 2: {
            agency::AcademyListReply r;
            agency::ReadAcademyList(msg, r);
            break;
        }
        case 3: {
            agency::HelpStudyReply r;
            agency::ReadHelpStudy(msg, r);
            break;
        }
        case 4: {
            agency::StudyPushReply r;
            agency::ReadStudyPush(msg, r);
            break;
        }
        case 5: {
            agency::ResearchListReply r;
            agency::ReadResearchList(msg, groups, r);
            break;
        }
        case 6: {
            agency::ResearchSpeedUpReply r;
            agency::ReadResearchSpeedUp(msg, r);
            break;
        }
        case 7: {
            agency::StockListReply r;
            agency::ReadStockList(msg, r);
            break;
        }
        case 8: {
            agency::ProductionListReply r;
            agency::ReadProductionList(msg, r);
            break;
        }
        case 9: {
            agency::StudyFinishedReply r;
            agency::ReadStudyFinished(msg, r);
            break;
        }
        case 10: {
            agency::ProductionFinishedReply r;
            agency::ReadProductionFinished(msg, r);
            break;
        }
        case 11: {
            agency::HarvestReply r;
            agency::ReadHarvest(msg, r);
            break;
        }
        case 12: {
            agency::ForcedHarvestReply r;
            agency::ReadForcedHarvest(msg, r);
            break;
        }
        case 13: {
            agency::ProductionStartedPush r;
            agency::ReadProductionStarted(msg, r);
            break;
        }
        case 14: {
            agency::CustomerKindsReply r;
            agency::ReadCustomerKinds(msg, r);
            break;
        }
        case 15: {
            agency::NewCustomerPush r;
            agency::ReadNewCustomer(msg, r);
            break;
        }
        case 16: {
            agency::ShopStatusReply r;
            agency::ReadShopStatus(msg, r);
            break;
        }
        case 17: {
            agency::FacilityLevelsReply r;
            agency::ReadFacilityLevels(msg, r);
            break;
        }
        case 18: {
            int32_t r = 0;
            agency::ReadResultOnly(msg, r);
            break;
        }
        case 19: {
            agency::SecondsReply r;
            agency::ReadResearchFinished(msg, r);
            break;
        }
        case 20: {
            agency::FriendCompaniesReply r;
            agency::ReadFriendCompanies(msg, r);
            break;
        }
        case 21: {
            agency::FacilityCheckReply r;
            agency::ReadFacilityCheck(msg, r);
            break;
        }
        case 22: {
            agency::CompanyStarsReply r;
            agency::ReadCompanyStars(msg, r);
            break;
        }
        case 23: {
            agency::StreetReply r;
            agency::ReadStreet(msg, r);
            break;
        }
        case 24: {
            agency::ProductionSpeedUpReply r;
            agency::ReadProductionSpeedUp(msg, r);
            break;
        }
        case 25: {
            int32_t r = 0;
            agency::ReadSatisfaction(msg, r);
            break;
        }
        default: {
            agency::SatisfactionBoughtReply r;
            agency::ReadSatisfactionBought(msg, r);
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_agency_state
