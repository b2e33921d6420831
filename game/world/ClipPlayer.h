#pragma once
// Plays one named animation clip on a scene node and all of its child nodes, for the match.
// Without the clip's animation loaded the player has no instance: time and end time read 0.

#include "Core/HashedName.h"
#include "Core/ResourceEntry.h"

#include <cstdint>

class AnimationController;
class AnimationInstance;
class ResourceScope;
class SceneNode;

class ClipPlayer
{
public:
    // The clip is looked up in the scope (none: the clip is missing).
    ClipPlayer(const ResourceScope* scope, SceneNode* node, HashedName clipName, float rate, float weight, bool loop,
               bool extraFlag);
    ~ClipPlayer();
    ClipPlayer(const ClipPlayer&) = delete;
    ClipPlayer& operator=(const ClipPlayer&) = delete;

    void Bind(SceneNode* node);
    // Binds to another node, keeping the clip's time and rate.
    void Rebind(SceneNode* node);
    void Start() { m_playing = true; }
    void Update(float seconds);
    float GetTime() const;
    float GetEndTime() const;
    void SetTime(float seconds);
    void SetRate(float rate);
    bool IsFinished() const;
    void Rewind();

    bool IsPlaying() const { return m_playing; }
    bool IsLooping() const { return m_loop; }
    HashedName GetClipName() const { return m_clipName; }
    bool HasInstance() const { return m_instance != nullptr; }
    AnimationController* GetController() const { return m_controller; }
    bool GetExtraFlag() const { return m_extraFlag; }

private:
    AnimationController* m_controller = nullptr;
    AnimationInstance* m_instance = nullptr;
    HashedName m_clipName;
    float m_rate;
    float m_weight;
    bool m_loop;
    bool m_playing = false;
    float m_startTime = 0.0f;
    ResourceHandle m_animation;
    bool m_extraFlag;
};

// Owns at most one clip player; Reset destroys the held one and takes the new one.
class ClipPlayerPtr
{
public:
    ClipPlayerPtr() = default;
    explicit ClipPlayerPtr(ClipPlayer* player) : m_player(player) {}
    ~ClipPlayerPtr() { delete m_player; }
    ClipPlayerPtr(const ClipPlayerPtr&) = delete;
    ClipPlayerPtr& operator=(const ClipPlayerPtr&) = delete;

    void Reset(ClipPlayer* player = nullptr)
    {
        delete m_player;
        m_player = player;
    }
    ClipPlayer* Get() const { return m_player; }
    ClipPlayer* operator->() const { return m_player; }

private:
    ClipPlayer* m_player = nullptr;
};
