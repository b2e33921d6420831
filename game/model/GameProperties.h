#pragma once
// Registration and loading of the nine configuration records and, through them, the level,
// campaign and tutorial records.

class ResourceScope;

// Registers the nine record classes (factory, then one property per key in stored order), then
// the level record types. Once at start-up, after the FactoryRegistry exists.
void RegisterGamePropertyTypes();

// Looks up, checks and keeps the nine records of the loaded root package, then the level lists.
// Content the game cannot run without ends in a fatal error naming what is missing or wrong: a
// record or list object that is absent or of another class, a price of 0 or less, a range below
// 1, an income table without a pair, and the level faults LoadLevelsInfo names.
void LoadGameProperties(const ResourceScope* scope);

// Fatal-error code of missing or damaged content, the package loader's.
constexpr int kFatalContentError = 1;
