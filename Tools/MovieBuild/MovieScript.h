#pragma once
// Runs a movie's script once with a recording movie table, for the builder's checks.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace MovieBuildDetail
{
struct Child
{
    std::string name;
    std::string symbol;
};

struct Symbol
{
    std::string name;
    int line = 0;
    uint32_t frames = 1;
    std::map<std::string, uint32_t> labels;
    std::vector<Child> children;
    std::vector<std::string> shapes;
};

struct Recording
{
    std::string file;
    std::string folder;
    // Art the script asked the tool to draw (name, SVG text), in the order asked.
    std::vector<std::pair<std::string, std::string>> drawnArt;
    // The answer of the last movie.levels call, kept here: a Lua error must leave no C++ object behind.
    std::vector<std::pair<std::string, int32_t>> levels;
    // Every list asked for, with its answer as Lua text, for the script the game runs.
    std::map<std::string, std::string> levelLists;
    std::map<std::string, Symbol> symbols;
    bool hasRoot = false;
    Symbol root;
    double width = 0.0;
    double height = 0.0;
    double rate = 30.0;
};

bool ReadWhole(const std::filesystem::path& path, std::string& text);

// Runs the script with a recording movie table; fills the recording and the function names.
bool RunScript(const std::string& file, const std::string& script, Recording& recording,
               std::vector<std::string>& functions, std::string& error);
} // namespace MovieBuildDetail
