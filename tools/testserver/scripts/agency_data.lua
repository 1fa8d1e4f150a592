-- The star data's own messages: the client asks for the stars (63003), puts an item on a star
-- (63013) and buys one for her (63019) at once. Lists cut short or refused (63004) ask for
-- nothing; the whole list asks for the dress (63005); the dress (63006) has an item run out,
-- which the client takes off at once (63015). Then the put-on, take-off and purchase results
-- (63014, 63016, 63020) with each of their codes.

local function star(w, id, name, gender, level)
  w:int(id):string(name)
  for _, v in ipairs({60.0, 45.0, 70.0, 1.0, 1.0, 1.1}) do w:float(v) end
  w:int(gender):int(level):int(120):int(0)
end

expect(MSG.STAR_LIST_REQUEST, function(m) m:done() end)
expect(MSG.STAR_WEAR_ITEM, function(m)
  m:string("star", "Ann")
  m:int("code", 950003)
  m:int("kind", 0)
  m:done()
end)
expect(MSG.STAR_ITEM_BUY, function(m)
  m:string("star", "Ann")
  m:int("goods", 46)
  m:done()
end)

-- Over-counted, short and refused lists: nothing changes and nothing is asked.
send(MSG.STAR_LIST, function(w) w:int(0):int(1000) star(w, 9, "Cy", 0, 1) end)
send(MSG.STAR_LIST, function(w) w:int(0) end)
send(MSG.STAR_LIST, {"int", 1})
send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)

send(MSG.STAR_LIST, function(w)
  w:int(0):int(2)
  star(w, 1, "Ann", 0, 3)
  star(w, 2, "Bo", 1, 5)
end)
expect(MSG.STAR_DRESS_REQUEST, function(m) m:done() end)
send(MSG.STAR_DRESS, function(w)
  w:int(0)
  for _, code in ipairs({950001, 950005, 950006, 950007, 950003, 950008, 950004, 950009}) do
    w:int(code)
  end
  w:int(2)
  w:string("Ann"):int(0):int(950003):int(0):int(30)
  w:string("Bo"):int(1):int(950002):int(1):int(0)
end)
expect(MSG.STAR_TAKE_OFF_ITEM, function(m)
  m:string("star", "Bo")
  m:int("code", 950002)
  m:int("kind", 1)
  m:done()
end)
send(MSG.STAR_TAKE_OFF_ITEM_RESULT, {"int", 0})
send(MSG.STAR_WEAR_ITEM_RESULT, {"int", 0})
send(MSG.STAR_WEAR_ITEM_RESULT, {"int", 2})
send(MSG.STAR_ITEM_BUY_RESULT, function(w) w:int(0):string("Ann"):int(1):int(46):int(0):int(30) end)
send(MSG.STAR_ITEM_BUY_RESULT, {"int", 1})
send(MSG.STAR_ITEM_BUY_RESULT, {"int", 2})
send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
