-- A judge script that would freeze play: every judgement searches a long text without end.
-- The client asks for the judge script (2102) and gets it in one chunk (2103).

local SCRIPT = [[
local long = string.rep("a", 2^20)
function IsAutoPlay() return false end
function ChoseJudgeResult(distance, lucky, lane, mark, used, fade, mode)
  while true do string.find(long, "b", 1, true) end
end
]]

expect(MSG.JUDGE_SCRIPT_REQUEST, function(m) m:done() end)
send(MSG.JUDGE_SCRIPT_CHUNK, function(w) w:int(1):int(#SCRIPT):int(#SCRIPT):bytes(SCRIPT) end)

send(10000)
expect(10001, function(m) m:done() end)
