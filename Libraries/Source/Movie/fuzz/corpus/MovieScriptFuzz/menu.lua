movie.symbol("Button", { frames = 3, playing = false, button = true, shapes = { "face" },
    labels = { Up = 1, Down = 2 }, children = { { name = "txt", text = "Button_Ok" } } })
movie.root({ labels = { Main = 2 }, children = { { name = "btn", symbol = "Button", from = 2 },
    { name = "sheet", symbol = "Button", x = 10 } },
    scripts = { [2] = function(self) fscommand("Entered", self._currentframe) end } })
function F(a, b, c, d) btn.gotoAndStop(2) return a end
