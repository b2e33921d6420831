-- The sample menu: a title, a crest and a panel of three buttons over the scene.
movie.symbol("Button", {
    frames = 3, playing = false, button = true,
    labels = { NotSet = 1, Set = 2, Unavailable = 3 },
    children = {
        { name = "face", symbol = "ButtonFace", to = 1 },
        { name = "faceSet", symbol = "ButtonFaceSet", from = 2, to = 2 },
        { name = "faceOff", symbol = "ButtonFaceOff", from = 3 },
        { name = "txt", text = "", font = "$NormalFont", size = 22, width = 320, y = 14,
          align = "center", colour = 0xF2F5F7 },
    },
})
movie.symbol("ButtonFace", { shapes = { { asset = "button", width = 320, height = 56, slice = 12 } } })
movie.symbol("ButtonFaceSet", { shapes = { { asset = "buttonSet", width = 320, height = 56, slice = 12 } } })
movie.symbol("ButtonFaceOff", { shapes = { { asset = "buttonUnavailable", width = 320, height = 56, slice = 12 } } })
movie.symbol("Panel", {
    shapes = { { asset = "panel", width = 400, height = 330, slice = 16 } },
    children = {
        { name = "btnPlay", symbol = "Button", x = 40, y = 110 },
        { name = "btnOptions", symbol = "Button", x = 40, y = 180 },
        { name = "btnQuit", symbol = "Button", x = 40, y = 250 },
        { name = "txtHeading", text = "$Main menu", font = "$TitleFont", size = 28, width = 400, y = 44,
          align = "center", colour = 0xE69F00 },
    },
})
movie.symbol("Crest", { shapes = { "crest" } })

movie.root({
    width = 1280, height = 720, rate = 30, frames = 2,
    labels = { Main = 1, Options = 2 },
    playing = false,
    children = {
        { name = "txtTitle", text = "$Vellmoor", font = "$TitleFont", size = 56, width = 1280, y = 48,
          align = "center", colour = 0xFFFFFF },
        { name = "crest", symbol = "Crest", x = 592, y = 130 },
        { name = "frmMain", symbol = "Panel", x = 440, y = 250 },
        { name = "txtHint", text = "$Sink your rivals' land before they sink yours.", font = "$NormalFont",
          size = 18, width = 1200, x = 40, y = 650, align = "center", colour = 0xC9D4DC },
    },
})

function SetButtonText(name, text) frmMain[name].txt.text = text end
function ShowMain() _root.gotoAndStop("Main") end
