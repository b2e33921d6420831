#pragma once
// Seat balance of a level: matches played by the match runner, read back from its JSON lines and
// summarised per pairing of computer levels and seat.
#include <cstdint>
#include <string>
#include <vector>

// One match as the runner reports it: the winning seat (-1: none within the turn cap) and a key
// over every turn's position, so two seeds that played the same game compare equal.
struct MatchOutcome
{
    int32_t winner = -1;
    uint64_t game = 0;
};

// Reads the runner's lines (turn lines, then one result line per match; a closing summary line is
// ignored). False with a message for a line it cannot read or a match without a result.
bool ReadMatchOutcomes(const std::string& text, std::vector<MatchOutcome>& outcomes, std::string& error);

// Two-sided exact binomial test: the probability, under the share p, of a count no more likely
// than k of n (counts within a relative 1e-7 of k's probability count as equally likely).
double BinomialPValue(uint32_t k, uint32_t n, double p);

struct BalanceRow
{
    int32_t level = 0;
    // "1", "2": every seat at that computer level; "2v1": one seat at 2 and the others at 1, the
    // strong seat taking every place in turn, pooled (so each seat is strong equally often).
    std::string pairing;
    uint32_t seats = 2;
    uint32_t matches = 0;
    std::vector<uint32_t> wins;
    uint32_t noWinner = 0;
    uint32_t distinct = 0;
    // Over distinct games with a winner, each counted once: a seed that repeats a game adds nothing.
    uint32_t distinctDecided = 0;
    int32_t topSeat = -1;
    uint32_t topWins = 0;
    double topShare = 0.0;
    double pValue = 1.0;
    bool flagged = false;
    // Flagged by share among all the rows of a run at a false-discovery rate (FlagByDiscoveryRate).
    bool rateFlagged = false;
};

// The largest fair-looking share of decided games for a seat count: above it, and with a p-value
// at or below 0.05, the level favours a seat.
double ShareLimit(uint32_t seats);
// Matches without a winner a level may leave, as a share of all its matches.
constexpr double kNoWinnerLimit = 0.02;
constexpr double kSignificance = 0.05;

// Summarises the matches of one pairing; games of different setups (the strong seat's places of
// a pooled pairing) must differ in their keys already (see SetupKey).
BalanceRow SummariseMatches(int32_t level, const std::string& pairing, uint32_t seats,
                            const std::vector<MatchOutcome>& outcomes);
// Mixes the setup's index into a game key: the same moves from another setup are another game.
uint64_t SetupKey(uint64_t game, uint32_t setup);

// Many rows tested at once find some favoured seats by chance: Benjamini-Hochberg over the p-values
// of every row with decided games marks the rows whose share is above the limit and whose p-value
// stays under the procedure's cut at this false-discovery rate.
constexpr double kDiscoveryRate = 0.05;
void FlagByDiscoveryRate(std::vector<BalanceRow>& rows, double rate = kDiscoveryRate);

// The fewest distinct decided games with which the binomial test (p <= 0.05, against an equal
// share) finds a seat that truly wins `share` of them, with at least `power` probability. The exact
// test's power is not monotone in the count: a count past a lucky one may fall short again, so this
// is the first count that reaches it.
uint32_t DecidedGamesForPower(uint32_t seats, double share, double power);

std::string FormatRowJson(const BalanceRow& row);
// A fixed-width table for people, one line per level and pairing, with the seeds it was played on
// ("1-40") and a legend.
std::string FormatTable(const std::vector<BalanceRow>& rows, const std::string& seeds);
