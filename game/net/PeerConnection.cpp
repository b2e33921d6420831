/*
 * Wraps one member's Steam connection in layers, each constructed on the one before, so a datagram
 * the caller sends goes through statistics, security and the simulator before it reaches Steam.
 */
#include "net/PeerConnection.h"

#include "net/LossyDatagramConnection.h"
#include "net/StatisticsDatagramConnection.h"
#include "net/SteamDatagramConnection.h"
#include "net/TrennickSecurityDatagramConnection.h"

#include "Core/MersenneTwister.h"
#include "Platform/OnlineSettings.h"

uint64_t GetNetworkKey()
{
    return GetOnlineSettings().networkKey;
}

SharedPtr<DatagramConnection> CreatePeerConnection(uint64_t member, SteamPacketQueues& store, uint64_t key)
{
    // The other overload takes the services and clock as arguments, so a caller can supply its
    // own.
    return CreatePeerConnection(member, store, key, GetPlatformServices(), GetRealStopwatches());
}

SharedPtr<DatagramConnection> CreatePeerConnection(uint64_t member, SteamPacketQueues& store, uint64_t key,
                                                   PlatformServices& services, StopwatchSource& stopwatches)
{
    SharedPtr<DatagramConnection> steam(new SteamDatagramConnection(member, store, services, stopwatches));
    SharedPtr<RandomGenerator> generator(CreateMersenneTwister(0).Detach());
    // Placed below the security layer, so the simulator handles datagrams already scrambled and
    // checksummed, as a real network would.
    SharedPtr<DatagramConnection> simulator(new LossyDatagramConnection(steam, generator, stopwatches));
    SharedPtr<DatagramConnection> security(new TrennickSecurityDatagramConnection(simulator, key));
    return SharedPtr<DatagramConnection>(new StatisticsDatagramConnection(security, stopwatches));
}
