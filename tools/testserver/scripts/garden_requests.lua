-- The garden dialogs' requests, field by field, as each dialog sends them. The client is "Me";
-- it first stands in a house of six pots (in-house flag 0), then in its own house (flag 1):
--   the seed dialog plants the star tree in pot 1, paid in G (13039)
--   the care dialog of pot 2 waters alone (13043, no double, no machines), invites the other
--   resident to water together (13046) and destroys the plant (13074)
--   the harvest dialog collects the peach's fruit of a shared harvest (13082)
--   the reward dialog takes the money (13084)
--   at home the care dialog waters by machine (13043, machines 1 and 0) and harvests by machine
--   (13050)

local NICK = "Me"

local plant = expect(MSG.GARDEN_PLANT)
plant:byte("kind", 18)
plant:byte("pot", 1)
plant:byte("payment", 0)
plant:byte("in-house", 0)
plant:done()

local solo = expect(MSG.GARDEN_CARE)
solo:byte("pot", 2)
solo:byte("action", 4)
solo:byte("in-house", 0)
solo:byte("double", 0)
solo:string("nickname", NICK)
solo:byte("watering machine", 0)
solo:byte("fertilising machine", 0)
solo:done()

expect(MSG.GARDEN_CO_ASK, function(m) m:byte("pot", 2) m:byte("action", 4) m:done() end)
expect(MSG.GARDEN_REMOVE, function(m) m:byte("pot", 2) m:byte("in-house", 0) m:done() end)
expect(MSG.GARDEN_COLLECT, function(m) m:byte("plant", 8) m:byte("shared", 1) m:done() end)
expect(MSG.GARDEN_REWARD_ANSWER, function(m) m:byte("collect", 1) m:byte("in-house", 0) m:done() end)

local machine = expect(MSG.GARDEN_CARE)
machine:byte("pot", 1)
machine:byte("action", 4)
machine:byte("in-house", 1)
machine:byte("double", 0)
machine:string("nickname", NICK)
machine:byte("watering machine", 1)
machine:byte("fertilising machine", 0)
machine:done()

local harvest = expect(MSG.GARDEN_HARVEST)
harvest:string("nickname", NICK)
harvest:byte("pot", 1)
harvest:byte("kind", 19)
harvest:int("in-house", 1)
harvest:string("nickname again", NICK)
harvest:done()
