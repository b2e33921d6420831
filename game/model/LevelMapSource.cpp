/*
 * Turns a text map into a header and a list of tiles, or into one message naming the first fault
 * found. Parse cuts the text into lines, reads the "key: value" header, creates the tiles from its
 * dimensions, and then lets the grids fill them in character by character. The order matters:
 * owners are checked against the player count, and cells are placed by the row and column counts.
 * Rules that span several grids are checked at the end, since grids may come in any order.
 */
#include "model/LevelMapSource.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int32_t kMaxMapPlayers = 4;
// A character's position is the number of soldiers it stands for: '.' is 0, '9' is 9, 'A' is 10
// and 'G' is 16.
const char kSoldierDigits[] = ".123456789ABCDEFG";

// The values index kGridNames and the seen flags, so the order here must match the names, with
// kNumGrids last.
enum Grid
{
    kLayers,
    kOwners,
    kSoldiers,
    kStructures,
    kShells,
    kNumGrids
};
const char* const kGridNames[kNumGrids] = {"layers", "owners", "soldiers", "structures", "shells"};

// One kept line as a half-open range that points into the caller's text, without its line ending.
// It owns nothing, so the text must outlive it. The number counts from 1 and includes skipped
// lines.
struct Line
{
    const char* begin;
    const char* end;
    int32_t number;
};

String Fault(int32_t line, const char* message)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "line %d: %s", static_cast<int>(line), message);
    return String(buffer);
}

String CellFault(const LevelMapSourceTile& tile, const char* message)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "column %d, row %d: %s", static_cast<int>(tile.column),
                  static_cast<int>(tile.row), message);
    return String(buffer);
}

bool IsBlank(const Line& line)
{
    for (const char* c = line.begin; c != line.end; ++c)
    {
        if (*c != ' ' && *c != '\t')
        {
            return false;
        }
    }
    return true;
}

// Trims the right side only; leading spaces must stay because a character's offset decides its
// column.
const char* TrimmedEnd(const Line& line)
{
    const char* end = line.end;
    while (end != line.begin && (end[-1] == ' ' || end[-1] == '\t'))
    {
        --end;
    }
    return end;
}

// "layers:" and so on; -1 when the line is no grid heading.
int32_t GridHeading(const Line& line)
{
    const char* end = TrimmedEnd(line);
    for (int32_t grid = 0; grid < kNumGrids; ++grid)
    {
        const std::size_t length = std::strlen(kGridNames[grid]);
        // The length test comes first so that reading the character at begin[length] stays inside
        // the line. For "layers:" the trimmed length is 7, which is 6 + 1.
        if (static_cast<std::size_t>(end - line.begin) == length + 1 &&
            std::strncmp(line.begin, kGridNames[grid], length) == 0 && line.begin[length] == ':')
        {
            return grid;
        }
    }
    return -1;
}

bool ParseNumber(const char* begin, const char* end, int32_t& value)
{
    // At most six digits are taken, so the largest result is 999999 and the sum below cannot
    // overflow. Signs are refused as non-digits.
    if (begin == end || end - begin > 6)
    {
        return false;
    }
    value = 0;
    for (const char* c = begin; c != end; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            return false;
        }
        value = value * 10 + (*c - '0');
    }
    return true;
}

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// One cell character into the tile; false when the character means nothing in the grid.
bool ApplyCell(int32_t grid, char c, LevelMapSourceTile& tile, int32_t players)
{
    // Cases that set a value from '.' write 0 explicitly; the structures case leaves the tile as
    // it was.
    switch (grid)
    {
    case kLayers:
        if (c == '.')
            tile.numLayers = 0;
        else if (c >= '1' && c <= '9')
            tile.numLayers = c - '0';
        else
            return false;
        return true;
    case kOwners:
        if (c == '.')
            tile.faction = 0;
        else if (c >= '1' && c - '0' <= players)
            tile.faction = c - '0';
        else
            return false;
        return true;
    case kSoldiers:
    {
        // strchr also finds the terminating zero, which would give a count of 17, so a zero
        // character is ruled out beforehand.
        const char* digit = c != '\0' ? std::strchr(kSoldierDigits, c) : nullptr;
        if (digit == nullptr)
            return false;
        tile.numTotalSoldiers = static_cast<int32_t>(digit - kSoldierDigits);
        tile.numActiveSoldiers = tile.numTotalSoldiers;
        return true;
    }
    case kStructures:
    {
        // The letter picks the pair of fields and its case picks the state: 'B' sets hasBarrack
        // and isBarrackActive to 1, while 'b' sets them to 1 and 0. One character per cell means
        // at most one structure per tile.
        int32_t* has = nullptr;
        int32_t* active = nullptr;
        switch (c)
        {
        case '.':
            return true;
        case 'H':
        case 'h':
            has = &tile.hasHarvester;
            active = &tile.isHarvesterActive;
            break;
        case 'B':
        case 'b':
            has = &tile.hasBarrack;
            active = &tile.isBarrackActive;
            break;
        case 'C':
        case 'c':
            has = &tile.hasCannon;
            active = &tile.isCannonActive;
            break;
        default:
            return false;
        }
        *has = 1;
        *active = (c >= 'A' && c <= 'Z') ? 1 : 0;
        return true;
    }
    default:
        if (c == '.')
            tile.numTotalShells = 0;
        else if (c >= '1' && c <= '9')
            tile.numTotalShells = c - '0';
        else
            return false;
        tile.numActiveShells = tile.numTotalShells;
        return true;
    }
}
} // namespace

// Stops at the first fault, sets error and returns false; the members may then be partly filled
// and must not be used as a map. On success error is left untouched.
bool LevelMapSource::Parse(const char* text, std::size_t length, String& error)
{
    // Drops the results of an earlier call. The zeros also mark header numbers as not given, which
    // the check after the header relies on.
    m_name = String();
    m_numPlayers = m_numColumns = m_numRows = 0;
    m_tiles.Resize(0);

    Vector<Line> lines;
    int32_t number = 0;
    for (const char* cursor = text; cursor < text + length;)
    {
        const char* end = static_cast<const char*>(std::memchr(cursor, '\n', text + length - cursor));
        const char* next = end != nullptr ? end + 1 : text + length;
        if (end == nullptr)
            end = text + length;
        // Removes the carriage return of Windows line endings, which would otherwise count as a
        // character of the line.
        if (end != cursor && end[-1] == '\r')
            --end;
        ++number;
        Line line{cursor, end, number};
        if (std::memchr(cursor, '\0', end - cursor) != nullptr)
        {
            error = Fault(number, "zero byte in the text");
            return false;
        }
        // Blank lines and lines with '#' in the first position are dropped after being counted, so
        // reported line numbers still match the text.
        if (!IsBlank(line) && *cursor != '#')
            lines.PushBack(line);
        cursor = next;
    }

    // The header: "key: value" lines up to the first grid.
    std::size_t at = 0;
    bool haveName = false;
    for (; at < lines.Size() && GridHeading(lines[at]) < 0; ++at)
    {
        const Line& line = lines[at];
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.end - line.begin));
        if (colon == nullptr)
        {
            error = Fault(line.number, "expected \"key: value\"");
            return false;
        }
        const char* value = colon + 1;
        while (value != line.end && *value == ' ')
            ++value;
        const char* valueEnd = TrimmedEnd(line);
        // With "name:   " the value start runs to the end of the line while trimming stops right
        // after the colon. Moving the end up gives an empty range instead of a reversed one.
        if (valueEnd < value)
            valueEnd = value;
        // The key is not trimmed, so "name :" or an indented key is reported as unknown.
        const String key = String::Substring(line.begin, colon);
        if (key.EqualsText("name"))
        {
            for (const char* c = value; c != valueEnd; ++c)
            {
                if (!IsNameCharacter(*c))
                {
                    error = Fault(line.number, "a name holds only letters, digits and '_'");
                    return false;
                }
            }
            if (value == valueEnd)
            {
                error = Fault(line.number, "empty name");
                return false;
            }
            m_name = String::Substring(value, valueEnd);
            haveName = true;
            continue;
        }
        int32_t* field = key.EqualsText("players")   ? &m_numPlayers
                         : key.EqualsText("columns") ? &m_numColumns
                         : key.EqualsText("rows")    ? &m_numRows
                                                     : nullptr;
        if (field == nullptr)
        {
            error = Fault(line.number, "unknown key");
            return false;
        }
        if (!ParseNumber(value, valueEnd, *field))
        {
            error = Fault(line.number, "expected a whole number");
            return false;
        }
    }
    if (!haveName || m_numPlayers == 0 || m_numColumns == 0 || m_numRows == 0)
    {
        error = Fault(number, "the header needs name, players, columns and rows");
        return false;
    }
    if (m_numPlayers < 2 || m_numPlayers > kMaxMapPlayers)
    {
        error = Fault(number, "players must be 2 to 4");
        return false;
    }
    // Both sides are tested before the product: two six-digit numbers would overflow int32_t when
    // multiplied, whereas sides within the limit cannot.
    if (m_numColumns > kMaxCells || m_numRows > kMaxCells || m_numColumns * m_numRows > kMaxCells)
    {
        error = Fault(number, "a board holds at most 121 cells");
        return false;
    }

    const int32_t cells = m_numColumns * m_numRows;
    m_tiles.Resize(cells);
    // Tiles are stored column by column. With 5 rows, index 7 is column 1, row 2, and is named
    // "tile_008" because names count from 1.
    for (int32_t index = 0; index < cells; ++index)
    {
        LevelMapSourceTile& tile = m_tiles[index];
        char name[16];
        std::snprintf(name, sizeof name, "tile_%03d", static_cast<int>(index + 1));
        tile.name = String(name);
        tile.column = index / m_numRows;
        tile.row = index % m_numRows;
    }

    bool seen[kNumGrids] = {};
    while (at < lines.Size())
    {
        const int32_t grid = GridHeading(lines[at]);
        if (grid < 0)
        {
            error = Fault(lines[at].number, "expected a grid heading such as \"layers:\"");
            return false;
        }
        if (seen[grid])
        {
            error = Fault(lines[at].number, "grid given twice");
            return false;
        }
        seen[grid] = true;
        ++at;
        // Each board row takes two text lines: the first holds the even columns, the second the
        // odd ones, which staggers neighbouring columns. A surplus line ends up in the outer loop
        // and fails there as a missing heading.
        for (int32_t i = 0; i < 2 * m_numRows; ++i, ++at)
        {
            if (at >= lines.Size() || GridHeading(lines[at]) >= 0)
            {
                error = Fault(at < lines.Size() ? lines[at].number : number, "grid has too few lines");
                return false;
            }
            const Line& line = lines[at];
            const int32_t row = i / 2;
            const int32_t parity = i % 2;
            const char* end = TrimmedEnd(line);
            int32_t filled = 0;
            for (const char* c = line.begin; c != end; ++c)
            {
                const int32_t x = static_cast<int32_t>(c - line.begin);
                const int32_t column = x / 2;
                // Cells sit at even offsets, with the column being half the offset. Offset 6 is
                // column 3, so it is a cell on the second line of a row; elsewhere only a space is
                // accepted.
                if (x % 2 != 0 || column % 2 != parity || column >= m_numColumns)
                {
                    if (*c != ' ')
                    {
                        error = Fault(line.number, "character outside a cell");
                        return false;
                    }
                    continue;
                }
                if (!ApplyCell(grid, *c, m_tiles[m_numRows * column + row], m_numPlayers))
                {
                    error = Fault(line.number, "character means nothing in this grid");
                    return false;
                }
                ++filled;
            }
            // With 5 columns the first line must fill (5 + 1) / 2 = 3 cells and the second (5 - 1
            // + 1) / 2 = 2. This catches lines that end early; a space in a cell has already been
            // refused by ApplyCell.
            if (filled != (m_numColumns - parity + 1) / 2)
            {
                error = Fault(line.number, "line does not fill every cell of its columns");
                return false;
            }
        }
    }
    // The other four grids may be left out, in which case their tile fields keep the values they
    // were created with.
    if (!seen[kLayers])
    {
        error = Fault(number, "the map needs a layers grid");
        return false;
    }

    for (int32_t index = 0; index < cells; ++index)
    {
        const LevelMapSourceTile& tile = m_tiles[index];
        // Zero layers means sea. Shells need no mention here: a sea cell cannot have a cannon, so
        // the next test rejects them.
        if (tile.numLayers == 0 && (tile.faction != 0 || tile.numTotalSoldiers != 0 ||
                                    tile.hasHarvester != 0 || tile.hasBarrack != 0 || tile.hasCannon != 0))
        {
            error = CellFault(tile, "a sea cell holds an owner, soldiers or a structure");
            return false;
        }
        if (tile.numTotalShells != 0 && tile.hasCannon == 0)
        {
            error = CellFault(tile, "shells without a cannon");
            return false;
        }
    }
    return true;
}
