-- The bag on another player's panel: 小白 wears two of the shop's items, the dress (1201, its
-- first offer in M coins) and the sneakers (1301, their first offer in G coins), so the bag
-- shows a row in each currency under the hall's discount (5023: 5024). The record reply (2038)
-- lists these codes among 小白's worn items. The purchase (5020: 5021 with 15 fame, then the
-- refresh 2086) is answered by the shop (sandbox/shop.lua).
PANEL_OUTFIT_WORN = {1201, 1301}
