-- The loading screen shown while the game boots: the "loading" frame, then the "logoScreen" frame
-- whose logo animation the boot steps frame by frame. The disclaimer sits over both frames; the
-- boot hides it where the platform asks for none. The movie is loaded before the string tables: its
-- texts are labels, translated once the tables are in; until then the loading word stays unseen (at
-- nought alpha) and only the dots move. The game's name stands as it is.

-- Eases a 0-1 step out: quick at first, settling gently.
local function EaseOut(t)
    if t <= 0 then return 0 end
    if t >= 1 then return 1 end
    local u = 1 - t
    return 1 - u * u * u
end

-- How far an entrance lasting that many frames from start has got at frame.
local function Progress(frame, start, length)
    return EaseOut((frame - start) / length)
end

-- The loading marker: three small hexes lighting up in turn, round and round.
local kDotFrames = 36
local dotScripts = {}
for frame = 1, kDotFrames do
    dotScripts[frame] = function(self)
        for dot = 1, 3 do
            local phase = ((frame - 1) / kDotFrames - (dot - 1) / 6) % 1
            local glow = math.max(0, 1 - math.abs(phase - 0.25) * 4)
            self["dot" .. dot]._alpha = 30 + 70 * glow
        end
    end
end
movie.symbol("HexDot", { shapes = { "hexDot" } })
movie.symbol("LoadingDots", {
    frames = kDotFrames,
    scripts = dotScripts,
    children = {
        { name = "dot1", symbol = "HexDot", x = -50, y = 0, alpha = 0.3 },
        { name = "dot2", symbol = "HexDot", x = -10, y = 0, alpha = 0.3 },
        { name = "dot3", symbol = "HexDot", x = 30, y = 0, alpha = 0.3 },
    },
})

-- The logo: seven land tiles rise out of the sea one after another, the players' banners are
-- planted on four of them, then the name and the line under it come in. From frame 124 it holds
-- still, so however the last frames fall the finished logo is what stays on screen.
local kLogoFrames = 185
local kCentreX, kCentreY = 640, 290
local kRise = 22
local tiles = {
    -- Back row first, so nearer tiles cover the sides of those behind.
    { name = "tileUpperLeft", asset = "TileDry", x = -40, y = -50, start = 14 },
    { name = "tileUpperRight", asset = "TileGrass", x = 40, y = -50, start = 20 },
    { name = "tileLeft", asset = "TileMoss", x = -80, y = 0, start = 44 },
    { name = "tileCentre", asset = "TileGrass", x = 0, y = 0, start = 8 },
    { name = "tileRight", asset = "TileDry", x = 80, y = 0, start = 26 },
    { name = "tileLowerLeft", asset = "TileGrass", x = -40, y = 50, start = 38 },
    { name = "tileLowerRight", asset = "TileMoss", x = 40, y = 50, start = 32 },
}
local kTileFrames = 16
local banners = {
    { name = "bannerVermillion", asset = "BannerVermillion", tile = 1, start = 58 },
    { name = "bannerBlue", asset = "BannerBlue", tile = 2, start = 64 },
    { name = "bannerPurple", asset = "BannerPurple", tile = 7, start = 70 },
    { name = "bannerGreen", asset = "BannerGreen", tile = 6, start = 76 },
}
local kBannerFrames = 12
local kBannerDrop = 14
local kSeaX, kSeaY = kCentreX - 260, kCentreY + 38
local kWordY, kWordStart = 404, 84
local kLineY, kLineStart = 486, 100
local kTextFrames = 24
local kTextRise = 12

-- Art drawn with its tile's centre, or its banner's foot, at the clip's position.
for _, art in ipairs({ { "TileGrass", "tileGrass" }, { "TileMoss", "tileMoss" }, { "TileDry", "tileDry" } }) do
    movie.symbol(art[1], { shapes = { { asset = art[2], x = -40, y = -34 } } })
end
for _, art in ipairs({ "Vermillion", "Blue", "Purple", "Green" }) do
    movie.symbol("Banner" .. art, { shapes = { { asset = "banner" .. art, x = -4, y = -38 } } })
end
movie.symbol("Sea", { shapes = { "sea" } })

local function Pose(self, frame)
    -- The sea is already half there on the first frame, as the loading frame goes.
    self.sea._alpha = 100 * Progress(frame, -4, 24)
    for _, tile in ipairs(tiles) do
        local t = Progress(frame, tile.start, kTileFrames)
        local clip = self[tile.name]
        clip._alpha = 100 * t
        clip._y = kCentreY + tile.y + kRise * (1 - t)
    end
    for _, banner in ipairs(banners) do
        local t = Progress(frame, banner.start, kBannerFrames)
        local clip = self[banner.name]
        clip._alpha = 100 * t
        clip._y = kCentreY + tiles[banner.tile].y - kBannerDrop * (1 - t)
    end
    local word = Progress(frame, kWordStart, kTextFrames)
    self.txtName._alpha = 100 * word
    self.txtName._y = kWordY + kTextRise * (1 - word)
    local line = Progress(frame, kLineStart, kTextFrames)
    self.txtLine._alpha = 100 * line
    self.txtLine._y = kLineY + kTextRise * (1 - line)
end

local logoChildren = { { name = "sea", symbol = "Sea", x = kSeaX, y = kSeaY, alpha = 0 } }
for _, tile in ipairs(tiles) do
    logoChildren[#logoChildren + 1] = { name = tile.name, symbol = tile.asset, x = kCentreX + tile.x,
                                        y = kCentreY + tile.y + kRise, alpha = 0 }
end
for _, banner in ipairs(banners) do
    local tile = tiles[banner.tile]
    logoChildren[#logoChildren + 1] = { name = banner.name, symbol = banner.asset, x = kCentreX + tile.x,
                                        y = kCentreY + tile.y - kBannerDrop, alpha = 0 }
end
logoChildren[#logoChildren + 1] = { name = "txtName", text = "$VELLMOOR", font = "Lato Bold", size = 64,
                                    width = 1280, y = kWordY + kTextRise, align = "center",
                                    colour = 0xF2F5F7, alpha = 0 }
logoChildren[#logoChildren + 1] = { name = "txtLine", text = "Loading_Line",
                                    font = "$NormalFont", size = 22, width = 1280, y = kLineY + kTextRise,
                                    align = "center", colour = 0xC9D4DC, alpha = 0 }
local logoScripts = {}
for frame = 1, kLogoFrames do
    logoScripts[frame] = function(self) Pose(self, frame) end
end
movie.symbol("LogoAnimation", {
    frames = kLogoFrames,
    playing = false,
    scripts = logoScripts,
    children = logoChildren,
})

-- A health notice for platforms that ask for one.
movie.symbol("Disclaimer", {
    shapes = { { asset = "panel", width = 880, height = 118, slice = 16 } },
    children = {
        { name = "txtHeading", text = "Loading_WarningHeading", font = "Lato Bold", size = 18,
          width = 832, x = 24, y = 16, colour = 0xE69F00 },
        { name = "txtBody", text = "Loading_WarningBody",
          font = "$NormalFont", size = 16, width = 832, x = 24, y = 46, colour = 0xC9D4DC },
    },
})
-- Drawn past the stage's edges, so the soft rim a stretched picture gets stays off screen.
movie.symbol("Backdrop", { shapes = { { asset = "backdrop", x = -80, y = -4, width = 1440, height = 728 } } })

movie.root({
    width = 1280, height = 720, rate = 30, frames = 2,
    labels = { loading = 1, logoScreen = 2 },
    playing = false,
    children = {
        { name = "backdrop", symbol = "Backdrop" },
        { name = "txtLoading", text = "Loading_Text", font = "$NormalFont", size = 28, width = 1280, y = 318,
          align = "center", colour = 0xC9D4DC, alpha = 0, to = 1 },
        { name = "loadingDots", symbol = "LoadingDots", x = 640, y = 370, to = 1 },
        { name = "logoAnimation", symbol = "LogoAnimation", from = 2 },
        { name = "disclaimer", symbol = "Disclaimer", x = 200, y = 566 },
    },
})
