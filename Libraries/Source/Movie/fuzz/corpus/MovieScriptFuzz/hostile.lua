movie.symbol("A", { children = { { name = "a", symbol = "A" } }, shapes = { { asset = "glass", x = 1 } } })
movie.root({ children = { { name = "btn", symbol = "A" } } })
function F() local t = {} while true do t[#t + 1] = {} end end
setmetatable(_G, { __index = function() error("no") end, __newindex = function() error("no") end })
