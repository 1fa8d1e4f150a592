#include <benchmark/benchmark.h>

#include <string>

#include "platform/Gbk.h"

namespace {

std::string SampleGbk() {
    std::string text;
    while (text.size() < 4096) {
        text += *Utf8ToGbk("玩家昵称 Player 的聊天消息，");
    }
    return text;
}

void BM_GbkToUtf8(benchmark::State& state) {
    const std::string text = SampleGbk();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkToUtf8(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GbkToUtf8);

// A chat line or a name: short texts, where opening a converter would cost more than converting.
void BM_GbkToUtf8Short(benchmark::State& state) {
    const std::string text = *Utf8ToGbk("玩家昵称 Player 的聊天消息");
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkToUtf8(text));
    }
}
BENCHMARK(BM_GbkToUtf8Short);

void BM_Utf8ToGbkShort(benchmark::State& state) {
    const std::string text = "玩家昵称 Player 的聊天消息";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToGbk(text));
    }
}
BENCHMARK(BM_Utf8ToGbkShort);

void BM_GbkCutPos(benchmark::State& state) {
    const std::string text = SampleGbk();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkCutPos(text, 4000));
    }
    state.SetBytesProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_GbkCutPos);

void BM_GbkLiteral(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Gbk("购买成功").size());
    }
}
BENCHMARK(BM_GbkLiteral);

}  // namespace
