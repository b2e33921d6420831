-- The intro video's subtitles in French, timed as the English movie (kzr_intro_movie_subtitles_EN)
-- is, one line for each shot of the fly-over at the video's 30 frames a second (frame 1 is the video's
-- first). Keep the timings the same in all four.
local kFrames = 1200
local kFade = 8
local lines = {
    { first = 31, last = 196, text = "Loin dans la froide mer du Nord s'étendent les îles de Vellmoor." },
    { first = 241, last = 436, text = "Leur terre est riche, mais chaque récolte en emporte une couche." },
    { first = 511, last = 706, text = "Récoltez une case jusqu'à sa dernière couche, et elle sombre à jamais." },
    { first = 751, last = 946, text = "Hommes libres, Empire, Pirates et Cartel se disputent ce qui reste." },
    { first = 991, last = 1171, text = "Faites sombrer la terre de vos rivaux avant qu'ils ne fassent sombrer la vôtre." },
}
local kWidth, kHeight = 1040, 56
local kX, kY = (1280 - kWidth) / 2, 720 - kHeight - 36

-- A line: the band and its text, centred on it.
movie.symbol("Band", { shapes = { { asset = "strip", width = kWidth, height = kHeight, slice = 16 } } })

local children = {}
for index, line in ipairs(lines) do
    children[#children + 1] = { name = "band" .. index, symbol = "Band", x = kX, y = kY, alpha = 0,
                                from = line.first, to = line.last }
    children[#children + 1] = { name = "txtLine" .. index, text = "$" .. line.text, font = "$NormalFont",
                                size = 28, width = kWidth, x = kX, y = kY + 11, align = "center",
                                colour = 0xF2F5F7, alpha = 0, from = line.first, to = line.last }
end

-- Each line fades in and out over a few frames; in between it stays as it is.
local scripts = {}
for index, line in ipairs(lines) do
    for step = 0, kFade do
        local function Show(alpha)
            return function(self)
                self["band" .. index]._alpha = alpha
                self["txtLine" .. index]._alpha = alpha
            end
        end
        scripts[line.first + step] = Show(100 * step / kFade)
        scripts[line.last - kFade + step] = Show(100 * (kFade - step) / kFade)
    end
end
-- The video ends here: hold the empty last frame rather than start again.
scripts[kFrames] = function(self) self.stop() end

movie.root({
    width = 1280, height = 720, rate = 30, frames = kFrames,
    children = children,
    scripts = scripts,
})
