-- The loudspeaker and banner dialog's data (2153 -> 2154): the player's M money (PLAYER_MONEY,
-- sandbox/player.lua), the small loudspeaker at 10 M with 3 owned, the large at 30 M with 1
-- owned, the four pens at 5 to 8 M (2 green ones owned), and the four banners at 20 to 35 M (one
-- spring banner owned). The lines themselves are echoed by sandbox/chat.lua; each owned
-- loudspeaker or pen a line uses is counted down here, and what is not owned is paid from the
-- money.
local speaker = {small = 3, large = 1, small_price = 10, large_price = 30,
                 pens = {{5, 2}, {6, 0}, {7, 0}, {8, 0}},
                 banners = {0, 1, 0, 0}, banner_prices = {20, 25, 30, 35}}
local PEN_CODES = {[100072] = 1, [100070] = 2, [100071] = 3, [100891] = 4}

on(MSG.BANNER_OPENED, function(m)
  local kind = m:int("kind")
  m:done()
  send(MSG.LOUDSPEAKER_INFO, function(w)
    w:int(0):byte(kind):int(PLAYER_MONEY.m)
    if kind == 2 then
      for _, n in ipairs(speaker.banners) do w:int(n) end
      for _, price in ipairs(speaker.banner_prices) do w:int(price) end
    else
      w:int(speaker.small_price):int(speaker.small):int(speaker.large_price):int(speaker.large)
      for _, pen in ipairs(speaker.pens) do w:int(pen[1]):int(pen[2]) end
    end
  end)
end)

-- What a line spends; the echo itself is sandbox/chat.lua's.
function speaker_line_spent(big, colour)
  local owned = big and "large" or "small"
  if speaker[owned] > 0 then
    speaker[owned] = speaker[owned] - 1
  else
    PLAYER_MONEY.m = PLAYER_MONEY.m - speaker[owned .. "_price"]
  end
  local pen = speaker.pens[PEN_CODES[colour] or 0]
  if pen ~= nil then
    if pen[2] > 0 then pen[2] = pen[2] - 1 else PLAYER_MONEY.m = PLAYER_MONEY.m - pen[1] end
  end
end
