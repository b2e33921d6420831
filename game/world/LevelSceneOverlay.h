#pragma once
// What the level scene draws over the world: the HUD's turn timer and frame-rate box, the debug
// lines (computer opponent's timing, remaining tiles), the HUD movie, and the program's queued
// notifications shown one after another.

#include "Core/List.h"
#include "Core/String.h"
#include "Core/Timer.h"
#include "Core/WideString.h"
#include "model/MatchTypes.h"

#include <cstdint>
#include <memory>

class Board;
class LevelSceneHud;
class RenderDevice;

// Texts waiting to be shown, oldest first; each is shown for 4 s of match time.
class NotificationQueue
{
public:
    static constexpr float kDisplaySeconds = 4.0f;

    void Queue(const WideString& text) { m_messages.PushBack(text); }
    // A message is showing or waiting.
    bool IsActive() const { return m_timeLeft > 0.0f || !m_messages.IsEmpty(); }
    // The frame's step: shows the next message when idle, counts the shown one down by the frame
    // time (so a paused match holds it), and hides the dialog when the last one has expired.
    void Update(float frameSeconds, LevelSceneHud& hud);

    bool IsShowing() const { return m_showing; }
    float GetTimeLeft() const { return m_timeLeft; }

private:
    List<WideString> m_messages;
    bool m_showing = false;
    float m_timeLeft = 0.0f;
};

// The program's one queue: it outlives level scenes, so texts queued between matches wait for the
// next one.
NotificationQueue& GetNotificationQueue();

// "${0} FPS" with the rate printed as "%4.1f".
String FormatFrameRate(float framesPerSecond);
// "Vuzodu Vivuz's speed: {0} ms, {1} frame{2}, {3} fps, {4} ticks".
String FormatAiTiming(float planningSeconds, uint32_t frames, int32_t searchDepth);
// "Remaining tiles: {0}", counting standing tiles only.
String FormatRemainingTiles(const Board& board);

// What the overlay reads of the match for one frame.
struct OverlayFrame
{
    TimeLimit timeLimit = kTimeLimitUnlimited;
    float turnTimeLeft = 0.0f;
    float frameSeconds = 0.0f;
    // The debug menu's switch for the computer opponent's timing, and what it shows.
    bool aiTiming = false;
    float aiPlanningSeconds = 0.0f;
    int32_t aiSearchDepth = 0;
    const Board* board = nullptr;
    // Set once the intro camera has ended.
    bool hudShown = false;
    // The device whose render states the HUD movie gets back as it found them; none without one.
    RenderDevice* device = nullptr;
};

class LevelSceneOverlay
{
public:
    // The frame-rate timer runs from construction; without one, a timer on the performance counter.
    explicit LevelSceneOverlay(std::unique_ptr<Timer> frameRateTimer = nullptr);

    // After the world is drawn: turn timer, frame rate, timing and tile lines, HUD movie,
    // notifications, in that order.
    void Draw(const OverlayFrame& frame, LevelSceneHud& hud);

    void UpdateTurnTimerHud(const OverlayFrame& frame, LevelSceneHud& hud);
    // Every half second or more, the average rate since the last report.
    void UpdateFrameRate(LevelSceneHud& hud);
    void DrawAiTiming(const OverlayFrame& frame);

    // One frame rendered: counted by whichever counting is on.
    void CountRenderedFrame();
    bool GetFrameCounting() const { return m_frameCounting; }
    void SetFrameCounting(bool on) { m_frameCounting = on; }
    void ResetFrameCount() { m_renderedFrames = 0; }
    uint32_t GetRenderedFrameCount() const { return m_renderedFrames; }
    void SetAiFrameCounting(bool on) { m_aiFrameCounting = on; }
    void ResetAiFrameCount() { m_aiFrames = 0; }
    uint32_t GetAiFrameCount() const { return m_aiFrames; }
    bool GetShowRemainingTiles() const { return m_showRemainingTiles; }
    void SetShowRemainingTiles(bool on) { m_showRemainingTiles = on; }
    const String& GetFrameRateText() const { return m_frameRateText; }

private:
    std::unique_ptr<Timer> m_frameRateTimer;
    String m_frameRateText;
    uint32_t m_renderedFrames = 0;
    uint32_t m_aiFrames = 0;
    bool m_frameCounting = false;
    bool m_aiFrameCounting = false;
    bool m_showRemainingTiles = false;
};
