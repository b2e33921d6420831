// Serialisable records from record sources: every object is made by its class's registered factory,
// its properties set through the class's own descriptors and written back by them, so a record
// written here is by construction what the loader reads.
#pragma once

#include "Packer/JsonSource.h"
#include "Packer/PackageImage.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordWriter
{
public:
    // Takes the records of one source file: {"records": [{"group", "record", "objects": [{"class",
    // "name", "properties": {key: value}}]}]}. Checks the shape only.
    bool AddSource(const std::string& file, const SourceNode& root, SourceError& error);

    // Checks every class, property, value and reference, and writes one package record per source
    // record, in source order.
    bool Build(PackageSection& section, SourceError& error) const;

    size_t CountRecords() const { return m_records.size(); }

private:
    struct ObjectSource
    {
        std::string file;
        int line = 0;
        std::string className;
        std::string name;
        const SourceNode* properties = nullptr;
    };
    struct RecordSource
    {
        std::string file;
        int line = 0;
        std::string group;
        std::string record;
        std::vector<ObjectSource> objects;
    };

    bool WriteObject(const RecordSource& record, const ObjectSource& object, std::vector<uint8_t>& out,
                     SourceError& error) const;

    // Sources stay alive with the writer: objects point into them.
    std::vector<SourceNode> m_roots;
    std::vector<RecordSource> m_records;
};
