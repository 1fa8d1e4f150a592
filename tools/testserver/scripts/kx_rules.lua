-- The beat-battle rules' judgements, as a test plays three games on a driven clock (120 BPM,
-- bars of 2000 ms, a judge that grades by the bar phase and takes every move number as valid)
-- and hands over what the rules sent, in order:
--   Normal: the key 2 typed, then Space at phase 0.92 of bar 4 (COOL, before the line);
--   Sync4: PERFECT in bar 4, bar 5 let pass (judged a MISS), Space in bar 6 (skipped);
--   PET: PERFECT in every bar up to level 6, then player, pet, a player's bar let pass (MISS)
--   and the pet's next press, skipped.
-- The server echoes nothing here; the echoes are the play state's.

-- A whole judgement (4080): every field, those given checked.
local function judgement(want)
  local m = expect(MSG.KX_JUDGEMENT)
  m:byte("seat", want.seat or 0)
  m:byte("zero", 0)
  m:byte("hard finish", want.hard or 0)
  m:byte("finish ready", want.ready or 0)
  m:byte("finish mode", want.mode or 0)
  m:byte("power", want.power or 0)
  m:byte("level", want.level)
  m:short("judged number", want.judged)
  m:short("shown move", want.shown)
  m:dword("score", 0)
  m:byte("level before", want.before)
  m:byte("grade", want.grade)
  m:word("half bar", want.half)
  m:byte("streak", want.streak)
  m:byte("eight keys", want.eight or 0)
  m:byte("mark", want.mark or 0)
  m:float("offset", want.offset)
  m:done()
end

-- Normal: the typed 2 completes move 0; the level rises from 1 to 2.
judgement({level = 2, judged = 0, shown = 0, before = 1, grade = 2, half = 4, streak = 0,
           offset = -0.05})

-- Sync4: the variants report the level at entry.
judgement({level = 1, judged = -1, shown = -1, before = 1, grade = 0, half = 3, streak = 1,
           offset = 0})
judgement({level = 2, judged = -1, shown = -1, before = 2, grade = 4, half = 4, streak = 0,
           offset = 0.78})
expect(MSG.KX_JUDGEMENT_SKIPPED, function(m) m:done() end)

-- PET: fifteen judgements take the player from level 1 to 6.
for i = 1, 15 do
  local m = expect(MSG.KX_JUDGEMENT)
  m:byte("seat", 0)
  m:byte("zero", 0)
  m:byte("hard finish", 0)
  m:byte("finish ready", 0)
  m:byte("finish mode", 0)
  m:byte("power", 0)
  m:byte("level")
  m:short("judged number", -1)
  m:short("shown move", -1)
  m:dword("score", 0)
  m:byte("level before")
  m:byte("grade", 0)
  m:word("half bar")
  m:byte("streak", i)
  m:byte("eight keys", 0)
  m:byte("mark", 0)
  m:float("offset", 0)
  m:done()
end
local player = expect(MSG.KX_JUDGEMENT)
player:byte("seat", 0)
player:byte("zero", 0)
player:byte("hard finish", 0)
player:byte("finish ready", 0)
player:byte("finish mode", 0)
player:byte("power", 0)
player:byte("level", 6)
expect(MSG.KX_PET_JUDGEMENT, function(m)
  m:byte("seat", 0)
  m:short("judged number", -1)
  m:byte("level less 3", 3)
  m:byte("grade", 0)
  m:word("half bar")
  m:byte("streak", 17)
  m:float("offset", 0)
  m:done()
end)
local missed = expect(MSG.KX_JUDGEMENT)
for _, name in ipairs({"seat", "zero", "hard finish", "finish ready", "finish mode", "power"}) do
  missed:byte(name, 0)
end
missed:byte("level", 6)
missed:short("judged number", -1)
missed:short("shown move", -1)
missed:dword("score", 0)
missed:byte("level before", 6)
missed:byte("grade", 4)
expect(MSG.KX_PET_SKIPPED, function(m) m:byte("seat", 0) m:done() end)
