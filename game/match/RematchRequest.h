#pragma once
// A rematch request on channel 1: the requesting member's own 64-bit id, 8 bytes little-endian.

#include <cstddef>
#include <cstdint>

class ByteReader;
class MatchSession;

constexpr uint32_t kRematchChannel = 1;
constexpr size_t kRematchRequestSize = 8;

// True when the payload is exactly the sender's own id.
bool ReadRematchRequest(uint64_t sender, ByteReader& payload);

// The player the request marks, or -1 when it is refused: a payload of another length, an id other
// than the sender's checked one (no member may ask for another), or a sender who is no human player
// of the match still in it.
int32_t FindRematchRequester(const MatchSession& session, uint64_t sender, ByteReader& payload);

// The request's bytes for the local id.
void WriteRematchRequest(uint64_t id, uint8_t (&bytes)[kRematchRequestSize]);
