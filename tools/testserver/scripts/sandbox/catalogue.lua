-- The sandbox's shop catalogue: its stamp, its items and its sets, page by page, from
-- CATALOGUE, which the build puts after the entry, so only handlers read it.

-- The catalogue: 5012 carries the client's cached stamp; 5013 answers with the catalogue's and
-- asks for a download when they differ. Items go eight to a page (5014 names the last record
-- id read), sets four to a page (5010 names the page).
local CATALOGUE_PAGE = 8
local SET_PAGE = 4

on(MSG.CATALOGUE_STAMP_CHECK, function(m)
  local stamp = m:int("stamp")
  m:done()
  local download = stamp ~= CATALOGUE.stamp and 1 or 0
  send(MSG.CATALOGUE_STAMP, {"int", CATALOGUE.stamp, "int", 0, "int", download, "int", 0})
end)

on(MSG.CATALOGUE_PAGE_REQUEST, function(m)
  local cursor = m:int("cursor")
  m:done()
  local items = CATALOGUE.items
  local first = 1
  for i, it in ipairs(items) do
    if it.id == cursor then
      first = i + 1
    end
  end
  local last = math.min(first + CATALOGUE_PAGE - 1, #items)
  send(MSG.CATALOGUE_PAGE, function(w)
    w:int(math.max(last - first + 1, 0)):byte(last < #items and 1 or 0)
    for i = first, last do
      local it = items[i]
      w:int(it.id):byte(it.forSale):int(it.code):byte(it.currency):int(it.price)
      w:string(it.name):short(-1):short(it.days):word(1):byte(100)
    end
  end)
end)

on(MSG.CATALOGUE_SETS_REQUEST, function(m)
  local page = m:int("page")
  m:done()
  local sets = CATALOGUE.sets
  local first = page * SET_PAGE + 1
  local last = math.min(first + SET_PAGE - 1, #sets)
  send(MSG.CATALOGUE_SETS, function(w)
    w:int(page):int(math.max(last - first + 1, 0)):byte(last < #sets and 1 or 0)
    for i = first, last do
      w:int(sets[i].code)
      for _, code in ipairs(sets[i].slots) do
        w:int(code):short(1):short(-1)
      end
    end
  end)
end)
