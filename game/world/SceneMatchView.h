#pragma once
// The running match as its scene and the scene's visuals see it. The match's owner implements it.

#include "model/MatchView.h"

class LevelScene;
class MusicPlayer;

class SceneMatchView : public MatchView
{
public:
    // Null before the match's scene is built.
    virtual LevelScene* GetLevelScene() const = 0;
    virtual MusicPlayer* GetMusicPlayer() const = 0;
    // Asks the HUD to redraw its action frame from the build menu.
    virtual void UpdateActionFrame() = 0;
};
