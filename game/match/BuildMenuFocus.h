#pragma once
// The HUD's side of the build menu: which button the pointer is over, and the navigate sound when
// the focus moves to another action during the local human's turn.

#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"

class MatchSession;
class SoundContainer;

class BuildMenuFocus
{
public:
    // Made with each session the controller takes.
    explicit BuildMenuFocus(MatchSession& session);
    ~BuildMenuFocus();
    BuildMenuFocus(const BuildMenuFocus&) = delete;
    BuildMenuFocus& operator=(const BuildMenuFocus&) = delete;

    // HUD listeners: the pointer entered or left a button (by clip name).
    void OnButtonFocus(const String& button);
    void OnButtonUnfocus(const String& button);
    // The controller connects these to the HUD's rolled-over and rolled-out signals and
    // disconnects them before the focus goes.
    const SignalListener<const String&>& GetFocusListener() const { return m_rolledOverListener; }
    const SignalListener<const String&>& GetUnfocusListener() const { return m_rolledOutListener; }

    const SoundContainer& GetNavigateSound() const { return *m_navigateSound; }

private:
    MatchSession& m_session;
    SharedPtr<SoundContainer> m_navigateSound;
    SignalListener<const String&> m_rolledOverListener;
    SignalListener<const String&> m_rolledOutListener;
};
