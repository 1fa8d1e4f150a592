-- The reference judge script: the grade of every hit from its distance to the note in ticks
-- (192 to a measure). The server sends a script like this one; the sample data ships it.
--
-- Grades: 4 perfect, 3 cool, 2 good, 1 bad, 0 miss. The windows, widest first, are the
-- client's own for each kind of room: the widest is where notes enter the queue and leave it.

local WINDOWS = {
  [0] = {25, 20, 15, 6},  -- notes sound by themselves
  [1] = {20, 16, 10, 5},  -- presses sound the notes
  [2] = {25, 25, 18, 6},  -- the wide rooms
}
local DRUM       = {23, 19, 13, 5}
local DRUM_BOOST = {23, 19, 19, 19}
local MOVE_UP    = {20, 16, 10, 5, 1}

-- 4 within the narrowest window, then 3, 2 and 1 outwards; 0 beyond the widest.
local function grade(distance, windows)
  for i = #windows, 1, -1 do
    if distance <= windows[i] then
      return i
    end
  end
  return 0
end

-- A lucky frame turns a near miss into a perfect and is spent doing so.
local function luck(g, lucky)
  if lucky and g >= 1 and g <= 3 then
    return 4, false
  end
  return g, lucky
end

function IsAutoPlay()
  return false
end

function ChoseJudgeResult(distance, lucky, lane, mark, used, fade, mode)
  return luck(grade(distance, WINDOWS[mode] or WINDOWS[1]), lucky)
end

function ChoseDrumJudgeResult(distance, lucky, boost)
  return luck(grade(distance, boost and DRUM_BOOST or DRUM), lucky)
end

-- Move-up has a fifth, narrowest window: 5 is the level lane's perfect.
function ChoseMoveupJudgeResult(distance, lane)
  for i = #MOVE_UP, 1, -1 do
    if distance <= MOVE_UP[i] then
      return i
    end
  end
  return 0
end

-- The beat-battle mode: one press a bar, judged by how far the bar's phase (0..1) stands from
-- the bar line, a press just before the line (phase near 1) as close as one just after it.
-- Grades: 0 perfect, 1 great, 2 cool, 3 bad, 4 miss.
local BEAT_WINDOWS = {0.03, 0.06, 0.10, 0.15}

m_currPanjung = 4

function initPanjung()
  m_currPanjung = 4
end

function updatePanjung(phase)
  local off = phase - math.floor(phase)
  off = math.min(off, 1 - off)
  m_currPanjung = 4
  for i = 1, #BEAT_WINDOWS do
    if off <= BEAT_WINDOWS[i] then
      m_currPanjung = i - 1
      break
    end
  end
end

function perfect() return m_currPanjung == 0 end
function great() return m_currPanjung == 1 end
function cool() return m_currPanjung == 2 end
function bad() return m_currPanjung == 3 end
function miss() return m_currPanjung == 4 end

function setmiss()
  m_currPanjung = 4
  return 4
end

-- Arrows of two moves: n values of the first, then n of the second.
function CompareAll(countA, countB, ...)
  if countA ~= countB then return false end
  local arrows = {...}
  local n = #arrows / 2
  for i = 1, countA do
    if arrows[i] ~= arrows[n + i] then return false end
  end
  return true
end

-- The arrows played so far (countB of them) against the head of the move.
function CompareHead(countB, ...)
  local arrows = {...}
  local n = #arrows / 2
  for i = 1, countB do
    if arrows[i] ~= arrows[n + i] then return false end
  end
  return true
end

-- The number a press completes: a move id of the move table (0 up, as many as the table
-- holds), a finish move (-5..-3), or -1 when the typed keys complete no move.
function isInvalidIndex(index)
  return index < 0 and (index < -5 or index > -3)
end

function SetTestMode0()
  return false
end

function SetTestMode1()
end
