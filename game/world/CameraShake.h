#pragma once
// The camera's shake as the match's actions play it. LevelScene implements it; a match without a
// scene uses NullCameraShake.

class CameraShake
{
public:
    virtual ~CameraShake() = default;

    // Replaces a running shake.
    virtual void PlayCameraShake(const char* clipName, bool loop, float strength) = 0;
    virtual bool IsCameraShakePlaying() const = 0;
    virtual void FadeOutCameraShake(float seconds) = 0;

    // A shake already running is left to finish.
    void PlayCameraShakeUnlessPlaying(const char* clipName, bool loop)
    {
        if (!IsCameraShakePlaying())
        {
            PlayCameraShake(clipName, loop, 1.0f);
        }
    }
};

// Never shakes.
class NullCameraShake final : public CameraShake
{
public:
    static NullCameraShake& Instance()
    {
        static NullCameraShake instance;
        return instance;
    }

    void PlayCameraShake(const char*, bool, float) override {}
    bool IsCameraShakePlaying() const override { return false; }
    void FadeOutCameraShake(float) override {}
};
