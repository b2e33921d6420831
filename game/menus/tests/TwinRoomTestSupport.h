#pragma once
// A game of the menus on one user of the loopback twin: each frame runs the twin, then the screens.

#include "GameRoomTestSupport.h"

#include "lobby/tests/OnlineRoomRig.h"

#include <functional>
#include <string>

namespace RoomScreenTest
{
class TwinGame
{
public:
    TwinGame(int users, int user) : users(users) { room.rig.game.SetOnlineSystem(&this->users.System(user)); }

    void Frame()
    {
        users.Frame();
        room.Update();
    }
    bool RunUntil(const std::function<bool()>& condition, int frames = 120)
    {
        for (int i = 0; i < frames && !condition(); ++i)
        {
            Frame();
        }
        return condition();
    }
    std::string Dialog() const { return room.Shown("frmLargeCustomDialog.txt.text"); }
    bool DialogShown() const { return room.Shown("frmLargeCustomDialog._visible") == "true"; }

    RoomTest::OnlineUsers users;
    // After the users: the screens leave their room on the way out.
    Room room;
};
} // namespace RoomScreenTest
