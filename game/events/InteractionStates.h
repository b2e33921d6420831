#pragma once
// What the rules, the turn flow and the actions ask of the in-match interaction states. The states
// live above the events; the machine that holds them implements this.

#include "model/InteractionStateIds.h"

#include <cstdint>

class InteractionStateControl
{
public:
    virtual ~InteractionStateControl() = default;

    // Takes effect in a later update, once the current player's actions have finished; a second
    // request before then replaces the first.
    virtual void RequestState(int32_t index) = 0;
    // Leaves the active state and enters the given one at once, dropping any pending request.
    virtual void SwitchStateNow(int32_t index) = 0;
    virtual int32_t GetCurrentIndex() const = 0;
    // While disabled, pending switches still apply but no state is updated.
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// No states: requests go nowhere (a match without interaction, headless or in tests).
class NullInteractionStates final : public InteractionStateControl
{
public:
    static NullInteractionStates& Instance()
    {
        static NullInteractionStates instance;
        return instance;
    }

    void RequestState(int32_t) override {}
    void SwitchStateNow(int32_t) override {}
    int32_t GetCurrentIndex() const override { return kInteractionIdle; }
    bool IsEnabled() const override { return false; }
    void SetEnabled(bool) override {}
};
