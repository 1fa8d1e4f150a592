// GBK text: conversions both ways, the cut position and the cached literal. Each benchmark
// checks every result against the one taken before its loop, which is checked itself, so a
// conversion that fails is not timed as a fast one.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Gbk.h"

namespace {

const char* const LINE = "玩家昵称 Player 的聊天消息，";

// The line repeated to 4 KiB of GBK, and the same in UTF-8.
struct Sample {
    std::string gbk;
    std::string utf8;
};

Sample MakeSample() {
    const std::string line = *Utf8ToGbk(LINE);
    Sample            sample;
    while (sample.gbk.size() < 4096) {
        sample.gbk += line;
        sample.utf8 += LINE;
    }
    return sample;
}

// GBK to UTF-8 of `text`, which must come back as `utf8`.
void GbkToUtf8Loop(benchmark::State& state, const std::string& text, const std::string& utf8) {
    if (GbkToUtf8(text) != utf8) {
        state.SkipWithError("the text does not convert back to what it was made from");
        return;
    }
    for (auto _ : state) {
        const std::string out = GbkToUtf8(text);
        if (out.size() != utf8.size()) {
            state.SkipWithError("a conversion came out short");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_GbkToUtf8(benchmark::State& state) {
    const Sample sample = MakeSample();
    GbkToUtf8Loop(state, sample.gbk, sample.utf8);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.gbk.size()));
}
BENCHMARK(BM_GbkToUtf8);

// A chat line or a name: short texts, where opening a converter would cost more than converting.
void BM_GbkToUtf8Short(benchmark::State& state) {
    const std::string utf8 = "玩家昵称 Player 的聊天消息";
    GbkToUtf8Loop(state, *Utf8ToGbk(utf8), utf8);
}
BENCHMARK(BM_GbkToUtf8Short);

void BM_Utf8ToGbkShort(benchmark::State& state) {
    const std::string text = "玩家昵称 Player 的聊天消息";
    const auto        gbk  = Utf8ToGbk(text);
    if (!gbk || GbkToUtf8(*gbk) != text) {
        state.SkipWithError("the text does not convert");
        return;
    }
    for (auto _ : state) {
        const auto out = Utf8ToGbk(text);
        if (!out || out->size() != gbk->size()) {
            state.SkipWithError("a conversion failed");
            break;
        }
        benchmark::DoNotOptimize(out->data());
    }
}
BENCHMARK(BM_Utf8ToGbkShort);

void BM_GbkCutPos(benchmark::State& state) {
    const std::string text = MakeSample().gbk;
    const size_t      cut  = GbkCutPos(text, 4000);
    if (cut == 0 || cut > 4000) {
        state.SkipWithError("no cut within the limit");
        return;
    }
    for (auto _ : state) {
        const size_t at = GbkCutPos(text, 4000);
        if (at != cut) {
            state.SkipWithError("the cut moved");
            break;
        }
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_GbkCutPos);

void BM_GbkLiteral(benchmark::State& state) {
    const size_t bytes = 8;  // four double-byte characters
    for (auto _ : state) {
        const size_t size = Gbk("购买成功").size();
        if (size != bytes) {
            state.SkipWithError("the literal is not four GBK characters");
            break;
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_GbkLiteral);

}  // namespace
