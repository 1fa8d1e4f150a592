#include "ExpressionTable.h"

#include <string_view>
#include <vector>

#include "gamedata/TextTable_local.h"
#include "platform/Gbk.h"

namespace {

struct ExpressionSource {
    std::string_view keyword;
    int              picture;
};

constexpr ExpressionSource kExpressions[] = {
    {"/开始", 2},      {"/GO", 3},      {"/问候", 4},    {"/是", 13},     {"/否", 6},
    {"/?", 15},        {"/!", 21},      {"/歌唱", 5},    {"/媚眼", 23},   {"/嘘", 17},
    {"/心", 26},       {"/小可怜", 25}, {"/愤怒", 11},   {"/流泪", 12},   {"/昏倒", 9},
    {"/打嗝", 8},      {"/打哈欠", 1},  {"/催促", 7},    {"/嘿嘿", 22},   {"/破碎的心", 24},
    {"/送花", 14},     {"/无聊", 16},   {"/有主意", 18}, {"/晕", 19},     {"/倒计时", 10},
    {"/点点点", 20},   {"/沮丧", 27},   {"/加油", 28},   {"/耍帅", 29},   {"/羡慕", 30},
    {"/再来一局", 31}, {"/抱一抱", 32}, {"/累", 33},     {"/爱你", 34},   {"/单挑", 35},
    {"/烦", 36},       {"/寒", 37},     {"/换歌", 38},   {"/换场景", 39}, {"/无奈", 40},
    {"/佳节快乐", 41}, {"/夸奖", 42},   {"/路过", 43},   {"/烧香", 44},   {"/撞墙", 45},
    {"/摊煎饼", 46},   {"/委屈", 47},   {"/我吐", 48},
};
static_assert(std::size(kExpressions) == kExpressionCount);

const std::vector<ExpressionRow>& Rows() {
    static const std::vector<ExpressionRow> rows = [] {
        std::vector<ExpressionRow> built;
        built.reserve(kExpressionCount);
        for (const ExpressionSource& source : kExpressions) {
            const std::string number = std::to_string(source.picture);
            built.push_back({Gbk(source.keyword), "S_Expression" + number + ".an",
                             "L_Expression" + number + ".an", kExpressionDelayMs});
        }
        return built;
    }();
    return rows;
}

}  // namespace

std::span<const ExpressionRow> ExpressionTable() {
    return Rows();
}

const ExpressionRow* ExpressionAt(size_t row) {
    return row < Rows().size() ? &Rows()[row] : nullptr;
}

const std::string& ExpressionKeyword(size_t row) {
    const ExpressionRow* const found = ExpressionAt(row);
    return found != nullptr ? found->keyword : TableEmptyText();
}
