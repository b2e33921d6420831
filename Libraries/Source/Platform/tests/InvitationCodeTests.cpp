/*
 * Checks the text form of an invitation: a decimal lobby id, a colon and sixteen hex digits of
 * secret. Formatting is checked first; then each row of a table is parsed, and both the verdict
 * and the two outputs are compared.
 */
#include "Platform/InvitationCode.h"

#include <gtest/gtest.h>

namespace
{
TEST(InvitationCode, ReadsWhatItWritesAndRefusesAnythingElse)
{
    EXPECT_EQ("562949953421313:3f9a0c1d2e4b5a69", FormatInvitationCode(562949953421313ull, 0x3f9a0c1d2e4b5a69ull));
    // The secret is padded with zeros to sixteen digits, while the id is not padded.
    EXPECT_EQ("18446744073709551615:0000000000000001", FormatInvitationCode(UINT64_MAX, 1));
    struct Case
    {
        const char* text;
        bool ok;
        uint64_t lobby;
        uint64_t secret;
    };
    const Case cases[] = {
        {"562949953421313:3f9a0c1d2e4b5a69", true, 562949953421313ull, 0x3f9a0c1d2e4b5a69ull},
        {"  562949953421313:3F9A0C1D2E4B5A69\r\n", true, 562949953421313ull, 0x3f9a0c1d2e4b5a69ull},
        {"42", true, 42, 0},
        {"18446744073709551615:ffffffffffffffff", true, UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", false, 0, 0},       // does not fit
        {"000000000000000000042", false, 0, 0},      // 21 digits
        {"0:0000000000000001", false, 0, 0},         // no room is 0
        {"42:3f9a0c1d2e4b5a6", false, 0, 0},         // 15 digits
        {"42:3f9a0c1d2e4b5a690", false, 0, 0},       // 17 digits
        {"42:3f9a0c1d2e4b5a6g", false, 0, 0},
        {"42 :3f9a0c1d2e4b5a69", false, 0, 0},
        {"42:", false, 0, 0},
        {":3f9a0c1d2e4b5a69", false, 0, 0},
        {"+42", false, 0, 0},
        {"room 42", false, 0, 0},
        {"", false, 0, 0},
        {" \n", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Start values that no row expects: a refused text must leave both outputs alone, while a
        // bare "42" must set the secret to 0.
        uint64_t lobby = 7;
        uint64_t secret = 9;
        EXPECT_EQ(c.ok, ParseInvitationCode(c.text, lobby, secret)) << c.text;
        EXPECT_EQ(c.ok ? c.lobby : 7u, lobby) << c.text;
        EXPECT_EQ(c.ok ? c.secret : 9u, secret) << c.text;
    }
}
} // namespace
