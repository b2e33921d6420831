/*
 * Checks two lookups that must stay sound at their edges: the text of an online error code, and a
 * ByteReader made over a byte vector that may be empty.
 */
#include "online/OnlineEventHub.h"

#include <gtest/gtest.h>

#include <string>

TEST(OnlineEventHub, EveryErrorCodeHasItsText)
{
    // The position in this array is the error code, so the order must match the codes, and a new
    // code needs its text here because the loop below runs to kOnlineErrorCount.
    const char* const texts[] = {"Sign in failed.",
                                 "Game room create failed.",
                                 "Join failed.",
                                 "Join disallowed.",
                                 "Kicked from game room.",
                                 "Signed out.",
                                 "Game room closed.",
                                 "Matching initialise failed.",
                                 "Search failed.",
                                 "Handshake upload failed.",
                                 "Network failure.",
                                 "Sign in disallowed."};
    for (int32_t code = 0; code < kOnlineErrorCount; ++code)
    {
        EXPECT_EQ(std::string(GetOnlineErrorText(code)), texts[code]) << code;
    }
    // Codes just outside either end give an empty string, not null, from which a std::string could
    // not be built.
    EXPECT_EQ(std::string(GetOnlineErrorText(-1)), "");
    EXPECT_EQ(std::string(GetOnlineErrorText(kOnlineErrorCount)), "");
}

TEST(OnlineEventHub, AReaderWithoutBytesHasNullDataAndSizeZero)
{
    const Vector<uint8_t> none;
    ByteReader empty = ReaderOf(none);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetSize(), 0u);
    Vector<uint8_t> some;
    some.PushBack(7);
    ByteReader one = ReaderOf(some);
    EXPECT_EQ(one.GetSize(), 1u);
}
