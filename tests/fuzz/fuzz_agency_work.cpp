// Any text as one of the agency's three work tables, and any body as the production reply or
// the research's start: a short line or body must be refused without reading past it, a
// technology's name must stay within its bound on whole characters, and a reply read whole is
// applied only when complete.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzMessage.h"
#include "dialog/agency/ManufactureDlg.h"
#include "dialog/agency/ResearchRoomDlg.h"
#include "gamedata/agency/AgencyWorkTables.h"
#include "net/MsgIds.h"

namespace fuzz_agency_work {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0:
            ParseAcademyInfo(text);
            break;
        case 1:
            ParseResearchRoomInfo(text);
            break;
        case 2:
            for (const CTechnologyRow& row : ParseTechnologyInfo(text)) {
                if (row.name.size() > CTechnologyRow::NAME_BYTES || row.roomLevel < 0 ||
                    row.roomLevel > 255) {
                    __builtin_trap();
                }
                TechnologyLevelOfName(row.name);
            }
            TechnologyLevelOfName(text);
            break;
        case 3: {
            CMsg                msg = FuzzMessage(MSG_AGENCY_RESEARCH_STARTED, data + 1, size - 1);
            CResearchStartReply reply;
            if (ReadResearchStarted(msg, reply) && reply.result == 0 && size - 1 < 12) {
                __builtin_trap();  // a whole start is three numbers
            }
            break;
        }
        default: {
            CMsg          msg = FuzzMessage(MSG_AGENCY_PRODUCE_RESULT, data + 1, size - 1);
            CProduceReply reply;
            if (ReadProduceReply(msg, reply) && reply.result == 0 && size - 1 < 28) {
                __builtin_trap();  // a whole success is seven numbers
            }
            manufacture::MadeSoFar(static_cast<uint32_t>(reply.seconds), reply.minutes,
                                   reply.quantity);
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_agency_work
