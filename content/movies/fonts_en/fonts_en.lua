-- The faces every other movie's text draws with; nothing is shown.
movie.root({ width = 16, height = 16, rate = 30, frames = 1 })
