#include "online/GameSetup.h"

GameSetupPlayer::~GameSetupPlayer()
{
    delete m_details;
    delete m_ratings;
}

void GameSetupPlayer::SetRatings(const SkillRatings& ratings)
{
    SkillRatings* copy = new SkillRatings(ratings);
    delete m_ratings;
    m_ratings = copy;
}

GameSetupSlot::~GameSetupSlot()
{
    delete m_player;
}

void GameSetupSlot::SetPlayer(GameSetupPlayer* player)
{
    if (player == m_player)
    {
        return;
    }
    delete m_player;
    m_player = player;
}

GameSetup::GameSetup()
{
    m_slots.Reserve(kNumSlots);
    for (uint32_t i = 0; i < kNumSlots; ++i)
    {
        m_slots.PushBack(SharedPtr<GameSetupSlot>(new GameSetupSlot(static_cast<int32_t>(i), kSlotClosed)));
    }
}

const SharedPtr<GameSetupSlot>* GameSetup::SlotsBegin() const
{
    return m_slots.Begin();
}

const SharedPtr<GameSetupSlot>* GameSetup::SlotsEnd() const
{
    return m_slots.End();
}

GameSetupSlot& GameSetup::GetSlot(uint32_t index) const
{
    return *m_slots.At(index).Get();
}

void GameSetup::SetSlot(uint32_t index, const SharedPtr<GameSetupSlot>& slot)
{
    m_slots.At(index) = slot;
}

void GameSetup::SwapSlots(uint32_t i, uint32_t j)
{
    SharedPtr<GameSetupSlot> held = m_slots.At(i);
    m_slots.At(i) = m_slots.At(j);
    m_slots.At(j) = held;
}

int32_t FactionToCharacter(int32_t faction)
{
    switch (faction)
    {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

int32_t CharacterToFaction(int32_t character)
{
    switch (character)
    {
    case 2:
        return 0;
    case 3:
        return 3;
    case 4:
        return 2;
    default:
        return 1;
    }
}

SharedPtr<GameSetupSlot> CreateOccupiedSlot(int32_t index, int32_t character, const WideString& name,
                                            int32_t title)
{
    GameSetupPlayer* player = new GameSetupPlayer(new GameSetupPlayerDetails(title, character));
    player->SetName(name);
    SharedPtr<GameSetupSlot> slot(new GameSetupSlot(index, kSlotLocalHuman));
    slot.Get()->SetPlayer(player);
    return slot;
}

void ApplyReceivedSlotData(GameSetup& setup, const GameSetupSlot& slot, bool localHost, int32_t localSlot)
{
    (void)setup;
    (void)slot;
    (void)localHost;
    (void)localSlot;
}

int32_t GetSlotDisplayState(const GameSetupSlot& slot, int32_t localSlot)
{
    if (slot.GetIndex() == localSlot)
    {
        return 1;
    }
    const int32_t kind = slot.GetKind();
    return kind == 0 || kind == 2 || kind == 3 || kind == 4 ? kind : 5;
}

int32_t FindFreeSlot(const GameSetup& setup, int32_t wanted)
{
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.HasPlayer())
        {
            continue;
        }
        const int32_t kind = slot.GetKind();
        const bool matches = (wanted == 0 && kind == kSlotPrivateOnline) ||
                             (wanted == 1 && kind == kSlotPublicOnline) ||
                             (wanted == 2 && (kind == kSlotPublicOnline || kind == kSlotPrivateOnline));
        if (matches)
        {
            return static_cast<int32_t>(s);
        }
    }
    return 0;
}

bool GameSetupHasNetworkId(const GameSetup& setup, uint64_t id)
{
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.HasPlayer() && slot.GetPlayer()->GetSteamId() == id)
        {
            return true;
        }
    }
    return false;
}

int32_t FindSlotByNetworkId(const GameSetup& setup, uint64_t id)
{
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.HasPlayer() && slot.GetPlayer()->GetSteamId() == id)
        {
            return static_cast<int32_t>(s);
        }
    }
    return 0;
}
