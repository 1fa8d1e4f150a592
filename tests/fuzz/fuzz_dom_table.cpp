// Any bytes as a step table: the rows it keeps fill the move pool of a sub-mode, and a
// key-sequence kind builds, links and prepares its library from it and serves moves. The last
// byte picks the pair, one an input: each move seeds a generator of its own, and the forty pairs
// together made thousands of moves an input.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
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
    constexpr uint8_t          SUB_MODES[] = {0, 3, 6, 200};  // every kind of fill, and none
    constexpr int32_t          KINDS       = 10;
    const uint32_t             seed        = size > 0 ? data[0] * 2654435761u : 1;
    const uint32_t             pick        = size > 0 ? data[size - 1] : 0;
    const uint8_t              subMode     = SUB_MODES[pick % std::size(SUB_MODES)];
    const int32_t              kind = static_cast<int32_t>(pick / std::size(SUB_MODES) % KINDS);
    const CKXDancePool         pool({subMode, seed, 0}, &table, nullptr);
    std::unique_ptr<CKXKeySeq> seq = CreateKXKeySeq(seed, kind);
    if (seq == nullptr) {
        return 0;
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
    return 0;
}

}  // namespace fuzz_dom_table
