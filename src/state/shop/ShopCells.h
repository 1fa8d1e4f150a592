#pragma once

// The mall's cells: the grid's eight, the recommendation strip's three rows and the two outfit
// cells, each a group of per-kind control arrays with the zoom state of their views, and the
// table of spans (`CShopCellSet`) through which every cell handler reaches the group in force.
// A kind a group lacks (the strip's up badge) is a span over nulls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
class CCtlAvtShow;
}  // namespace Ctl2D

template <size_t N>
struct ShopCellGroup {
    using Sinks  = std::array<Ctl2D::CCtlEventSink*, N>;
    using Labels = std::array<Ctl2D::CCtlLabel*, N>;

    Sinks                              frame{}, buy{}, gift{}, bag{}, fit{}, bagCancel{};
    Sinks                              isNew{}, up{}, hot{}, onSale{}, jinhua{};
    Labels                             name{}, price{}, oldPrice{}, level{};
    std::array<Ctl2D::CCtlAvtShow*, N> view{};
    std::array<float, N>               startX{}, startY{}, zoomStep{};
    std::array<int32_t, N>             zoomCount{};
};

enum class ShopCells : uint8_t { Strip = 0, Grid = 1 };

struct CShopCellSet {
    using Sinks  = std::span<Ctl2D::CCtlEventSink*>;
    using Labels = std::span<Ctl2D::CCtlLabel*>;

    Sinks                          frame, buy, gift, bag, fit, bagCancel;
    Sinks                          isNew, up, hot, onSale, jinhua;
    Labels                         name, price, oldPrice, level;
    std::span<Ctl2D::CCtlAvtShow*> view;
    std::span<float>               startX, startY, zoomStep;
    std::span<int32_t>             zoomCount;
    uint8_t                        count  = 0;
    uint8_t                        isGrid = 1;  // 1 while the grid's cells are in force

    template <size_t N>
    static CShopCellSet Of(ShopCellGroup<N>& g, ShopCells which) {
        return {g.frame,
                g.buy,
                g.gift,
                g.bag,
                g.fit,
                g.bagCancel,
                g.isNew,
                g.up,
                g.hot,
                g.onSale,
                g.jinhua,
                g.name,
                g.price,
                g.oldPrice,
                g.level,
                g.view,
                g.startX,
                g.startY,
                g.zoomStep,
                g.zoomCount,
                static_cast<uint8_t>(N),
                static_cast<uint8_t>(which == ShopCells::Grid ? 1 : 0)};
    }
    // The cell whose control of one kind is `sender`, -1 for none.
    static int32_t IndexOf(Sinks kind, const Ctl2D::CCtlEventSink* sender) {
        for (size_t i = 0; i < kind.size(); ++i) {
            if (sender != nullptr && kind[i] == sender) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
};
