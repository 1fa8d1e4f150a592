// Any bytes as a step table: the rows it keeps fill the move pool of every sub-mode, and every
// key-sequence kind builds, links and prepares its library from it and serves moves.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gamedata/room/DomTable.h"
#include "note/KXDancePool.h"
#include "note/KXKeySeq.h"

namespace fuzz_dom_table {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CDomTable                      table;
    table.Parse(bytes, "Step_Info.dom", true, STEP_RECORD_BYTES);
    CDomTable loose;
    loose.Parse(bytes, "music.dom", false);
    const uint32_t seed = size > 0 ? data[0] * 2654435761u : 1;
    for (const uint8_t subMode : {0, 3, 6, 200}) {  // every kind of fill, and none
        const CKXDancePool pool({subMode, seed, 0}, &table, nullptr);
        for (int32_t kind = 0; kind <= 9; ++kind) {
            std::unique_ptr<CKXKeySeq> seq = CreateKXKeySeq(seed, kind);
            if (seq == nullptr) {
                continue;
            }
            seq->GetLibrary()->Link(-1);
            seq->Prepare(seed);
            seq->SetLevel(6);
            for (int32_t level = 0; level <= 12; ++level) {
                seq->Advance(-3, level);
                seq->Advance(-1, level);
                seq->Advance(level, level);
                seq->AdvancePet(-1, level, level % 2);
                seq->AdvancePet(-3, level, 0);
            }
            seq->SetEightKeyState(2);
            seq->SetMarkState(2);
            seq->Advance(3, 6);
            seq->Advance(-2, 7);
            seq->TypeKeys({{1, 0x48}, {2, 0x50}, {3, 0x47}, {4, 0x11}});
            seq->Evaluate();
        }
    }
    return 0;
}

}  // namespace fuzz_dom_table
