/*
 * Draws the text and HUD updates that go on top of the finished scene, and steps the notification
 * queue. Each frame, Draw works from the values in an OverlayFrame, while the frame counters
 * persist between calls. CountRenderedFrame raises those counters; UpdateFrameRate divides one by
 * the timer's elapsed time and restarts both, whereas the AI counter runs on until it is reset
 * from outside. The notification queue is shared by the whole program and is stepped last.
 */
#include "world/LevelSceneOverlay.h"

#include "Core/Colour.h"
#include "Core/Format.h"
#include "Core/Vector2.h"
#include "model/Board.h"
#include "model/Tile.h"
#include "Render/DebugText.h"
#include "Render/RenderDevice.h"
#include "world/LevelSceneHud.h"

#include <cstdio>

namespace
{
const Colour kDebugTextColour(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

// The call that opens a message takes no time off it. With frames of 0.5 s, the eighth call after
// that leaves exactly 0, which is not yet below zero; the ninth closes the message, and the tenth
// opens the next one.
void NotificationQueue::Update(float frameSeconds, LevelSceneHud& hud)
{
    if (!m_showing)
    {
        if (!m_messages.IsEmpty())
        {
            m_timeLeft = kDisplaySeconds;
            m_showing = true;
            WideString text(u"$");
            text.Append(*m_messages.begin());
            hud.ShowNotificationDialog(text);
        }
        return;
    }
    m_timeLeft -= frameSeconds;
    if (m_timeLeft < 0.0f)
    {
        m_showing = false;
        // The message leaves the list only on expiry, not when it is first shown, so IsActive
        // still holds when the time left is exactly 0.
        m_messages.PopFront();
        // Each new message replaces the dialog's text; after the last nothing would take it down.
        if (m_messages.IsEmpty())
        {
            hud.HideNotificationDialog();
        }
    }
}

NotificationQueue& GetNotificationQueue()
{
    static NotificationQueue queue;
    return queue;
}

String FormatFrameRate(float framesPerSecond)
{
    char rate[32];
    // The width of 4 pads short values with a space: 9.5 becomes " 9.5" and 60 becomes "60.0". A
    // result too long for the buffer is cut off, not written past its end.
    std::snprintf(rate, sizeof rate, "%4.1f", static_cast<double>(framesPerSecond));
    Format format("${0} FPS");
    return String(format.Arg(rate).Text());
}

String FormatAiTiming(float planningSeconds, uint32_t frames, int32_t searchDepth)
{
    Format format("Vuzodu Vivuz's speed: {0} ms, {1} frame{2}, {3} fps, {4} ticks");
    // Adding 0.5 before the cast rounds to the nearest millisecond: 0.0126 s gives 13.1, printed
    // as 13. The rate further down is frames over planning time, so 30 frames in 0.5 s give 60.
    format.Arg(static_cast<int>(planningSeconds * 1000.0f + 0.5f))
        .Arg(frames)
        .Arg(frames == 1 ? "" : "s")
        // Before the first plan there is no time to divide by.
        .Arg(planningSeconds > 0.0f ? static_cast<float>(frames) / planningSeconds : 0.0f)
        .Arg(searchDepth);
    return String(format.Text());
}

String FormatRemainingTiles(const Board& board)
{
    uint32_t standing = 0;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        standing += board.GetTile(i)->GetState() == kTileStanding ? 1u : 0u;
    }
    Format format("Remaining tiles: {0}");
    return String(format.Arg(standing).Text());
}

LevelSceneOverlay::LevelSceneOverlay(std::unique_ptr<Timer> frameRateTimer)
    : m_frameRateTimer(frameRateTimer != nullptr ? std::move(frameRateTimer) : std::make_unique<HighResolutionTimer>())
{
    // The parameter may have been moved from by now, so the timer is reached through the member.
    m_frameRateTimer->SetRunning(true);
}

void LevelSceneOverlay::Draw(const OverlayFrame& frame, LevelSceneHud& hud)
{
    UpdateTurnTimerHud(frame, hud);
    UpdateFrameRate(hud);
    DrawAiTiming(frame);
    if (m_showRemainingTiles && frame.board != nullptr)
    {
        DrawDebugText(FormatRemainingTiles(*frame.board), kDebugTextColour, 0.6f, Vector2(0.0f, 0.0f), 2, 0,
                      Vector2(1.0f, 1.0f), 2, 0);
    }
    if (frame.hudShown)
    {
        // The movie's drawing must not disturb the 3-D renderer's states.
        StateBlock* block = frame.device != nullptr ? frame.device->CaptureStateBlock() : nullptr;
        hud.UpdateHudMovie(frame.frameSeconds);
        if (block != nullptr)
        {
            frame.device->ApplyStateBlock(block);
            frame.device->ReleaseStateBlock(block);
        }
    }
    // This stands outside the HUD check, so messages open and expire even while the HUD is not
    // shown.
    GetNotificationQueue().Update(frame.frameSeconds, hud);
}

void LevelSceneOverlay::UpdateTurnTimerHud(const OverlayFrame& frame, LevelSceneHud& hud)
{
    if (frame.timeLimit != kTimeLimitUnlimited)
    {
        // The cast drops the fraction, so 9.8 seconds left shows as 9.
        hud.SetTurnTime(static_cast<int32_t>(frame.turnTimeLeft));
    }
}

void LevelSceneOverlay::UpdateFrameRate(LevelSceneHud& hud)
{
    // The visibility is sent before the early return, so switching the counting off also hides the
    // box on the next draw.
    hud.SetFrameRateVisible(m_frameCounting);
    if (!m_frameCounting)
    {
        return;
    }
    m_frameRateTimer->Tick();
    const float seconds = m_frameRateTimer->GetTime();
    // Short spans keep adding up until half a second has passed: 33 frames in 0.55 s then give 60.
    if (seconds < 0.5f)
    {
        return;
    }
    m_frameRateText = FormatFrameRate(static_cast<float>(m_renderedFrames) / seconds);
    // The count and the timer restart together; resetting only one would set frames against the
    // wrong span of time.
    m_renderedFrames = 0;
    m_frameRateTimer->SetTime(0.0f);
    hud.SetFrameRateText(m_frameRateText);
}

void LevelSceneOverlay::DrawAiTiming(const OverlayFrame& frame)
{
    if (frame.aiTiming)
    {
        DrawDebugText(FormatAiTiming(frame.aiPlanningSeconds, m_aiFrames, frame.aiSearchDepth), kDebugTextColour,
                      0.7f, Vector2(0.0f, 0.03f), 2, 0, Vector2(1.0f, 1.0f), 2, 0);
    }
}

// The two counters are independent, so one frame can raise both, either or neither.
void LevelSceneOverlay::CountRenderedFrame()
{
    if (m_frameCounting)
    {
        ++m_renderedFrames;
    }
    if (m_aiFrameCounting)
    {
        ++m_aiFrames;
    }
}
