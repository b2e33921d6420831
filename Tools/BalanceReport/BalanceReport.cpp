/*
 * Turns the match runner's text into balance verdicts and prints them. ReadMatchOutcomes reduces
 * each match to a winner and a key over its positions; SummariseMatches counts wins, drops
 * repeated games by that key and tests the leading seat with BinomialPValue. FlagByDiscoveryRate
 * then needs the rows of a run together, and must run before FormatRowJson or FormatTable if their
 * rate column is to mean anything. The functions share no state: results travel in MatchOutcome
 * and BalanceRow.
 */
#include "BalanceReport/BalanceReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
// Folds the value in byte by byte, lowest first, by xor and multiply in the manner of FNV-1a. The
// result depends on the order of calls, so the same positions in another order give another key.
uint64_t Mix(uint64_t hash, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The value after "key": in a line, as a whole number; false when the key is absent or the value
// is not a number.
bool FindNumber(const std::string& line, const char* key, long long& value)
{
    const size_t at = line.find(key);
    if (at == std::string::npos)
    {
        return false;
    }
    const char* start = line.c_str() + at + std::char_traits<char>::length(key);
    char* end = nullptr;
    value = std::strtoll(start, &end, 10);
    // strtoll leaves end at start when it finds no digits. Text after the number is not checked,
    // as the rest of the JSON line follows it.
    return end != start;
}

// Needs parsing to stop exactly 16 characters on, at the closing quote. A 15-digit hash fails, and
// the caller then looks for a winner in the line instead.
bool FindHash(const std::string& line, uint64_t& value)
{
    const size_t at = line.find("\"hash\":\"");
    if (at == std::string::npos)
    {
        return false;
    }
    const char* start = line.c_str() + at + 8;
    char* end = nullptr;
    value = std::strtoull(start, &end, 16);
    return end == start + 16 && *end == '"';
}

// Natural log of n over k, by way of lgamma(n + 1) = ln n!. Logs are needed because the plain
// coefficient overflows a double for the thousands of games tried below. k must not exceed n, as n
// - k is unsigned.
double LogChoose(uint32_t n, uint32_t k)
{
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}
} // namespace

// Walks the lines with one match open at a time: turn lines mix their hash into the running key,
// and a result line closes the match and appends it. Outcomes are added to what the vector already
// holds, and those read before a failing line stay in it.
bool ReadMatchOutcomes(const std::string& text, std::vector<MatchOutcome>& outcomes, std::string& error)
{
    const uint64_t kStart = 1469598103934665603ull;
    uint64_t game = kStart;
    long long current = -1;
    bool open = false;
    size_t lineNumber = 0;
    for (size_t begin = 0; begin < text.size();)
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        if (line.empty())
        {
            continue;
        }
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNumber) + ": " + what + ": " + line.substr(0, 80);
            return false;
        };
        long long number = 0;
        // The summary's key differs from a match line's only by the s, and it is skipped wherever
        // it stands.
        if (line.rfind("{\"games\":", 0) == 0)
        {
            continue;
        }
        if (!FindNumber(line, "{\"game\":", number) || number < 0)
        {
            return fail("not a line of the match runner");
        }
        // Lines of two matches may not mix: a new number is accepted only after the open match has
        // its result.
        if (open && number != current)
        {
            return fail("a match ends without a result");
        }
        if (!open)
        {
            open = true;
            current = number;
            // Every match starts from the same value, so equal games get equal keys whatever their
            // number or seed.
            game = kStart;
        }
        uint64_t hash = 0;
        long long winner = 0;
        if (FindHash(line, hash))
        {
            game = Mix(game, hash);
        }
        else if (FindNumber(line, "\"winner\":", winner))
        {
            if (winner < -1 || winner > 3)
            {
                return fail("a winner that is no seat");
            }
            // Adding 1 turns the -1 of no winner into 0. Mixing the result in keeps games with the
            // same positions but different results apart.
            game = Mix(game, static_cast<uint64_t>(winner + 1));
            outcomes.push_back({static_cast<int32_t>(winner), game});
            open = false;
        }
        else
        {
            return fail("neither a turn nor a result");
        }
    }
    // Catches text that was cut off in the middle of a match.
    if (open)
    {
        error = "the last match has no result";
        return false;
    }
    return true;
}

double BinomialPValue(uint32_t k, uint32_t n, double p)
{
    // No games, or an impossible count, is no evidence against the share.
    if (n == 0 || k > n)
    {
        return 1.0;
    }
    // log(p) or log1p(-p) would be infinite here. Only one count is possible at these shares, so
    // the answer is 1 for it and 0 for the others.
    if (p <= 0.0 || p >= 1.0)
    {
        return (p <= 0.0 ? k == 0 : k == n) ? 1.0 : 0.0;
    }
    auto logProbability = [n, p](uint32_t i) { return LogChoose(n, i) + i * std::log(p) + (n - i) * std::log1p(-p); };
    const double observed = logProbability(k);
    double sum = 0.0;
    for (uint32_t i = 0; i <= n; ++i)
    {
        const double l = logProbability(i);
        // Adds each count that is no likelier than k. For 4 of 4 at one half, counts 0 and 4 each
        // have 1/16, giving 0.125; the tolerance keeps rounding from dropping the equally likely
        // mirror count.
        if (l <= observed + 1e-7)
        {
            sum += std::exp(l);
        }
    }
    return std::min(1.0, sum);
}

double ShareLimit(uint32_t seats)
{
    return seats <= 2 ? 0.60 : seats == 3 ? 0.45 : 0.35;
}

// The setup fills the low 32 bits under a fixed tag, so setup 0 changes the key too. Keys compare
// equal only when both were made with the same setup.
uint64_t SetupKey(uint64_t game, uint32_t setup)
{
    return Mix(game, 0x5E7A000000000000ull | setup);
}

BalanceRow SummariseMatches(int32_t level, const std::string& pairing, uint32_t seats,
                            const std::vector<MatchOutcome>& outcomes)
{
    BalanceRow row;
    row.level = level;
    row.pairing = pairing;
    row.seats = seats;
    row.wins.assign(seats, 0);
    std::vector<uint32_t> distinctWins(seats, 0);
    std::set<uint64_t> seen;
    for (const MatchOutcome& match : outcomes)
    {
        ++row.matches;
        // A winner outside this row's seats, such as seat 3 in a two-seat row, counts as no winner
        // and so cannot index past the tallies.
        const bool decided = match.winner >= 0 && static_cast<uint32_t>(match.winner) < seats;
        if (decided)
        {
            ++row.wins[static_cast<size_t>(match.winner)];
        }
        else
        {
            ++row.noWinner;
        }
        // insert reports true only for a key not seen before, so a repeated game raises matches
        // and wins but not the counts that feed the test.
        if (seen.insert(match.game).second)
        {
            ++row.distinct;
            if (decided)
            {
                ++distinctWins[static_cast<size_t>(match.winner)];
                ++row.distinctDecided;
            }
        }
    }
    for (uint32_t s = 0; s < seats; ++s)
    {
        // A tie stays with the lowest seat. Seat 0 is taken first, so a row without decided games
        // reports seat 0 with no wins.
        if (row.topSeat < 0 || distinctWins[s] > row.topWins)
        {
            row.topSeat = static_cast<int32_t>(s);
            row.topWins = distinctWins[s];
        }
    }
    if (row.distinctDecided > 0)
    {
        row.topShare = static_cast<double>(row.topWins) / row.distinctDecided;
        row.pValue = BinomialPValue(row.topWins, row.distinctDecided, 1.0 / seats);
    }
    // Needs both size and evidence: with two seats, 15 of 20 has share 0.75 and p about 0.041 and
    // is flagged, while 14 of 20 has p about 0.115 and is not. The small margin keeps a share
    // exactly at the limit unflagged.
    const bool favoured = row.topShare > ShareLimit(seats) + 1e-12 && row.pValue <= kSignificance;
    // Counts all matches, repeats included: of 100, two without a winner pass and three flag the
    // row.
    const bool unfinished = row.matches > 0 && row.noWinner > kNoWinnerLimit * row.matches + 1e-12;
    row.flagged = favoured || unfinished;
    return row;
}

void FlagByDiscoveryRate(std::vector<BalanceRow>& rows, double rate)
{
    std::vector<double> pValues;
    for (const BalanceRow& row : rows)
    {
        if (row.distinctDecided > 0)
        {
            pValues.push_back(row.pValue);
        }
    }
    std::sort(pValues.begin(), pValues.end());
    // The largest p-value p(i) with p(i) <= i / m x rate: it and every smaller one are discoveries.
    double cut = -1.0;
    // Does not stop at the first failure, since a later value may still pass. At rate 0.05,
    // p-values 0.03 and 0.04 face 0.025 and 0.05: the first fails, the second sets the cut to
    // 0.04, and both rows fall under it.
    for (size_t i = 0; i < pValues.size(); ++i)
    {
        if (pValues[i] <= rate * static_cast<double>(i + 1) / static_cast<double>(pValues.size()) + 1e-15)
        {
            cut = pValues[i];
        }
    }
    // A cut still at -1 marks nothing, as no p-value is negative. The mark is set anew on each
    // row, so the function may be run again.
    for (BalanceRow& row : rows)
    {
        row.rateFlagged = row.distinctDecided > 0 && row.pValue <= cut &&
                          row.topShare > ShareLimit(row.seats) + 1e-12;
    }
}

// Returns 0 when the question has no answer: a share not above the equal one, a share or power
// outside its open range, or a power not reached within 5000 games.
uint32_t DecidedGamesForPower(uint32_t seats, double share, double power)
{
    const double equal = 1.0 / std::max(seats, 2u);
    if (share <= equal || share >= 1.0 || power <= 0.0 || power >= 1.0)
    {
        return 0;
    }
    for (uint32_t n = 1; n <= 5000; ++n)
    {
        // Only a count above the equal share flags the seat; the test is two-sided.
        double found = 0.0;
        // Starts at the strongest result and stops at the first count that is not significant, as
        // counts nearer the equal share are weaker evidence still. For two seats, n = 5 finds
        // nothing, since 5 of 5 has p 0.0625; at n = 6 only 6 of 6 counts, with p 0.03125.
        for (uint32_t k = n; k > 0 && k > equal * n; --k)
        {
            if (BinomialPValue(k, n, equal) > kSignificance)
            {
                break;
            }
            // The chance of exactly k wins when the seat's true share is the given one; the sum is
            // the power at n games.
            found += std::exp(LogChoose(n, k) + k * std::log(share) + (n - k) * std::log1p(-share));
        }
        if (found >= power)
        {
            return n;
        }
    }
    return 0;
}

// Ends with a newline, so rows written one after another form JSON lines.
std::string FormatRowJson(const BalanceRow& row)
{
    std::string wins;
    for (size_t s = 0; s < row.wins.size(); ++s)
    {
        wins.append(s == 0 ? "" : ",").append(std::to_string(row.wins[s]));
    }
    char text[512];
    std::snprintf(text, sizeof(text),
                  "{\"level\":%d,\"pairing\":\"%s\",\"matches\":%u,\"wins\":[%s],\"no_winner\":%u,\"distinct\":%u,"
                  "\"distinct_decided\":%u,\"top_seat\":%d,\"top_share\":%.4f,\"p_value\":%.6g,\"flagged\":%s,"
                  "\"rate_flagged\":%s}\n",
                  row.level, row.pairing.c_str(), row.matches, wins.c_str(), row.noWinner, row.distinct,
                  row.distinctDecided, row.topSeat, row.topShare, row.pValue, row.flagged ? "true" : "false",
                  row.rateFlagged ? "true" : "false");
    return text;
}

std::string FormatTable(const std::vector<BalanceRow>& rows, const std::string& seeds)
{
    std::string table = "seeds " + seeds + "\n" +
                        "level pairing matches wins by seat     none distinct decided top  share  p-value  flag FDR\n";
    char line[256];
    for (const BalanceRow& row : rows)
    {
        std::string wins;
        for (size_t s = 0; s < row.wins.size(); ++s)
        {
            wins.append(s == 0 ? "" : "/").append(std::to_string(row.wins[s]));
        }
        std::snprintf(line, sizeof(line), "%5d %-7s %7u %-16s %4u %8u %7u %3d %5.1f%% %8.2g  %-4s %s\n", row.level,
                      row.pairing.c_str(), row.matches, wins.c_str(), row.noWinner, row.distinct,
                      row.distinctDecided, row.topSeat, 100.0 * row.topShare, row.pValue,
                      row.flagged ? "FLAG" : "", row.rateFlagged ? "FDR" : "");
        table.append(line);
    }
    // The limits are written out in this legend and again in the power line below, so a change to
    // ShareLimit, kSignificance, kNoWinnerLimit or kDiscoveryRate must be repeated here. This text
    // is appended as it stands, while the power line passes through snprintf and needs its percent
    // sign doubled.
    table.append("wins count every match; share and p-value count each distinct decided game once (top: the seat\n"
                 "with most of them; p: two-sided binomial test against an equal share). FLAG: a share above\n"
                 "60/45/35 % (2/3/4 seats) with p <= 0.05, or more than 2 % of matches without a winner.\n"
                 "FDR: a share above the limit that stays a discovery across all the rows above at a\n"
                 "false-discovery rate of 5 % (Benjamini-Hochberg).\n");
    char power[256];
    std::snprintf(power, sizeof(power),
                  "Shares of 60/45/35 %% are found with power 0.8 from %u/%u/%u distinct decided games a row.\n",
                  DecidedGamesForPower(2, 0.60, 0.8), DecidedGamesForPower(3, 0.45, 0.8),
                  DecidedGamesForPower(4, 0.35, 0.8));
    table.append(power);
    return table;
}
