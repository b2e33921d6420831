#pragma once
// Builds the datagram stack of one remote room member, from the inside out: the platform connection
// (which sends the local ticket at once), the network simulator with its own generator seeded 0,
// the checksum and scrambling layer with the key, and the statistics layer, which is returned.
// A member should have one stack at a time: two would take packets from the same sender queue.

#include "net/DatagramConnection.h"

#include "Platform/PlatformServices.h"
#include "Platform/SteamPacketQueues.h"

#include <cstdint>

// The key every peer scrambles its datagrams with: the online settings' network key (the same
// default in every copy of the program).
uint64_t GetNetworkKey();

// On the process's platform services and the real clock.
SharedPtr<DatagramConnection> CreatePeerConnection(uint64_t member, SteamPacketQueues& store, uint64_t key);
SharedPtr<DatagramConnection> CreatePeerConnection(uint64_t member, SteamPacketQueues& store, uint64_t key,
                                                   PlatformServices& services, StopwatchSource& stopwatches);
