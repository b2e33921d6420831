/*
 * Builds a package in memory from a JSON manifest. Each item of "sections" becomes one
 * PackageSection: its "kind" picks a branch, which resolves paths against the manifest's folder,
 * parses the sources and calls the builder for that kind of record. The finished sections are
 * packed into the image in a single last step. The first fault anywhere returns false with the
 * file and line in the error.
 */
#include "Packer/PackageBuild.h"

#include "Core/HashedName.h"
#include "Packer/AnimationSource.h"
#include "Packer/GeometrySource.h"
#include "Packer/MaterialSource.h"
#include "Packer/PackageImage.h"
#include "Packer/RecordWriter.h"
#include "Packer/SceneSource.h"
#include "Packer/StringTableSource.h"
#include "Packer/TextureSource.h"

namespace
{
// Keeps the slash, so that Resolve can simply join the two: "data/pack.json" gives "data/". A bare
// "pack.json" gives an empty folder, which leaves paths relative to the working directory.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Only a leading '/' makes a path absolute. "ui/en.po" in "data/" becomes "data/ui/en.po", while
// "/ui/en.po" stays as it is.
std::string Resolve(const std::string& folder, const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path : folder + path;
}

// Makes one record for each table listed, in list order. The tables read so far are kept beside
// the records, because a translation is checked against the entries of its original and the
// records hold only the packed form.
bool BuildStringTables(const std::string& manifest, const SourceNode& list, PackageSection& section,
                       SourceError& error)
{
    section.type = 3;
    if (list.kind != SourceNode::Kind::Array)
    {
        error = SourceError{manifest, list.line, "\"string_tables\" is an array"};
        return false;
    }
    struct ReadTable
    {
        std::string name;
        std::vector<StringTableEntry> entries;
    };
    std::vector<ReadTable> read;
    for (const SourceNode& item : list.elements)
    {
        const SourceNode* translates = item.Find("translates");
        const SourceNode* table = item.Find("table");
        const SourceNode* source = item.Find("source");
        const SourceNode* group = item.Find("group");
        // "group" and "translates" may be left out, but must be strings when present. "table" must
        // not be empty, as its hash becomes the resource id.
        if (item.kind != SourceNode::Kind::Object || table == nullptr ||
            table->kind != SourceNode::Kind::String || table->text.empty() || source == nullptr ||
            source->kind != SourceNode::Kind::String ||
            (group != nullptr && group->kind != SourceNode::Kind::String) ||
            (translates != nullptr && translates->kind != SourceNode::Kind::String))
        {
            error =
                SourceError{manifest, item.line, "a string table is {\"table\": name, \"source\": .po file}"};
            return false;
        }
        std::vector<StringTableEntry> entries;
        const std::string path = Resolve(FolderOf(manifest), source->text);
        if (!ReadPoFile(path, entries, error))
        {
            return false;
        }
        if (translates != nullptr)
        {
            // The translation of a table listed before it: its placeholders must survive.
            const ReadTable* original = nullptr;
            // The search runs to the end, so of several earlier tables with the same name the last
            // one counts. A table joins this list only when it is finished, so it can name neither
            // itself nor a later one; an original must stand before its translations in the
            // manifest.
            for (const ReadTable& earlier : read)
            {
                original = earlier.name == translates->text ? &earlier : original;
            }
            if (original == nullptr)
            {
                error = SourceError{manifest, translates->line,
                                    "\"translates\" names no string table listed before this one"};
                return false;
            }
            if (!CheckPlaceholders(original->entries, entries, path, error))
            {
                return false;
            }
        }
        PackageRecord record;
        record.resourceId = HashText(table->text.c_str());
        // Each table in a group of its own name unless the manifest says otherwise.
        record.groupId = group != nullptr ? HashText(group->text.c_str()) : record.resourceId;
        // Must come before the entries are moved into the list of read tables below, or the record
        // would be built from a vector that has been emptied.
        record.bytes = BuildStringTableRecord(entries);
        section.records.push_back(std::move(record));
        read.push_back(ReadTable{table->text, std::move(entries)});
    }
    return true;
}
} // namespace

// Checks the outer shape, builds the sections one after another and packs them at the end. The
// sections are local, so whatever a failed source has left half filled goes away on return.
bool BuildPackageFromManifest(const std::string& manifest, std::vector<uint8_t>& image, SourceError& error)
{
    SourceNode root;
    if (!ReadJsonSource(manifest, root, error))
    {
        return false;
    }
    const SourceNode* list = root.Find("sections");
    // Exactly one member means that a second key beside "sections" is refused, not ignored.
    if (root.kind != SourceNode::Kind::Object || list == nullptr || list->kind != SourceNode::Kind::Array ||
        root.members.size() != 1)
    {
        error = SourceError{manifest, root.line, "a manifest is {\"sections\": [...]}"};
        return false;
    }
    std::vector<PackageSection> sections;
    for (const SourceNode& item : list->elements)
    {
        const SourceNode* kind = item.Find("kind");
        const SourceNode* tables = item.Find("tables");
        const SourceNode* files = item.Find("files");
        const SourceNode* textures = item.Find("textures");
        PackageSection section;
        // Two members are the kind and its list. Any further key fails this test in each branch
        // and ends at the message that shows the accepted forms.
        if (kind != nullptr && kind->text == "string_tables" && tables != nullptr && item.members.size() == 2)
        {
            if (!BuildStringTables(manifest, *tables, section, error))
            {
                return false;
            }
        }
        else if (kind != nullptr && kind->text == "records" && files != nullptr && item.members.size() == 2 &&
                 files->kind == SourceNode::Kind::Array)
        {
            // One writer takes all the files of the section and fills it in a single Build after
            // the last one, so these files are not turned into records one by one as in the
            // branches below.
            RecordWriter writer;
            for (const SourceNode& file : files->elements)
            {
                if (file.kind != SourceNode::Kind::String)
                {
                    error = SourceError{manifest, file.line, "a record file is named by a string"};
                    return false;
                }
                std::string path = Resolve(FolderOf(manifest), file.text);
                SourceNode source;
                // The order of the two calls matters: a file that did not parse must not reach the
                // writer. Whichever fails has filled in the error.
                if (!ReadJsonSource(path, source, error) || !writer.AddSource(path, source, error))
                {
                    return false;
                }
            }
            if (!writer.Build(section, error))
            {
                return false;
            }
        }
        else if (kind != nullptr && kind->text == "geometry" && files != nullptr && item.members.size() == 2 &&
                 files->kind == SourceNode::Kind::Array)
        {
            // The section numbers set here must agree with SectionKind and DumpPackage in
            // PackageDump.cpp, which choose how to print a record by them. Each geometry file
            // gives exactly one record.
            section.type = 5;
            for (const SourceNode& file : files->elements)
            {
                if (file.kind != SourceNode::Kind::String)
                {
                    error = SourceError{manifest, file.line, "a geometry file is named by a string"};
                    return false;
                }
                std::string path = Resolve(FolderOf(manifest), file.text);
                SourceNode source;
                PackageRecord record;
                if (!ReadJsonSource(path, source, error) || !BuildGeometryRecord(path, source, record, error))
                {
                    return false;
                }
                // Records keep the order of the file list. Nothing here looks for two files that
                // give the same resource id.
                section.records.push_back(std::move(record));
            }
        }
        else if (kind != nullptr && kind->text == "scenes" && files != nullptr && item.members.size() == 2 &&
                 files->kind == SourceNode::Kind::Array)
        {
            // As with geometry, one file gives one record, and an empty list still leaves a
            // section of the right type.
            section.type = 1;
            for (const SourceNode& file : files->elements)
            {
                if (file.kind != SourceNode::Kind::String)
                {
                    error = SourceError{manifest, file.line, "a scene file is named by a string"};
                    return false;
                }
                std::string path = Resolve(FolderOf(manifest), file.text);
                SourceNode source;
                PackageRecord record;
                if (!ReadJsonSource(path, source, error) || !BuildSceneRecord(path, source, record, error))
                {
                    return false;
                }
                section.records.push_back(std::move(record));
            }
        }
        else if (kind != nullptr && kind->text == "materials" && files != nullptr && item.members.size() == 2 &&
                 files->kind == SourceNode::Kind::Array)
        {
            // BuildMaterials sets the same number, but it does not run when the list of files is
            // empty, and the section is written even then.
            section.type = 2;
            for (const SourceNode& file : files->elements)
            {
                if (file.kind != SourceNode::Kind::String)
                {
                    error = SourceError{manifest, file.line, "a material file is named by a string"};
                    return false;
                }
                std::string path = Resolve(FolderOf(manifest), file.text);
                SourceNode source;
                // A file can hold many materials, so they are appended to the section directly.
                // Passing the same section each time lets names be compared across files.
                if (!ReadJsonSource(path, source, error) || !BuildMaterials(path, source, section, error))
                {
                    return false;
                }
            }
        }
        else if (kind != nullptr && kind->text == "animations" && files != nullptr && item.members.size() == 2 &&
                 files->kind == SourceNode::Kind::Array)
        {
            // One record for each file again. The record is moved into the section only once its
            // builder has accepted the source.
            section.type = 6;
            for (const SourceNode& file : files->elements)
            {
                if (file.kind != SourceNode::Kind::String)
                {
                    error = SourceError{manifest, file.line, "an animation file is named by a string"};
                    return false;
                }
                std::string path = Resolve(FolderOf(manifest), file.text);
                SourceNode source;
                PackageRecord record;
                if (!ReadJsonSource(path, source, error) || !BuildAnimationRecord(path, source, record, error))
                {
                    return false;
                }
                section.records.push_back(std::move(record));
            }
        }
        else if (kind != nullptr && kind->text == "textures" && textures != nullptr && item.members.size() == 2)
        {
            // The textures are listed in the manifest itself, so there is no separate JSON file to
            // parse. The builder gets the manifest's name and folder in its place.
            if (!BuildTextures(manifest, FolderOf(manifest), *textures, section, error))
            {
                return false;
            }
        }
        else
        {
            // Reached for an unknown kind, a missing list, a "files" that is not an array and a
            // surplus key alike, so the message shows all the accepted forms.
            error = SourceError{manifest, item.line,
                                "a section is {\"kind\": \"string_tables\", \"tables\": [...]}, "
                                "{\"kind\": \"records\", \"files\": [...]}, "
                                "{\"kind\": \"textures\", \"textures\": [...]}, "
                                "{\"kind\": \"geometry\", \"files\": [...]}, "
                                "{\"kind\": \"scenes\", \"files\": [...]}, "
                                "{\"kind\": \"materials\", \"files\": [...]} or "
                                "{\"kind\": \"animations\", \"files\": [...]}"};
            return false;
        }
        sections.push_back(std::move(section));
    }
    // The caller's image is assigned only here, after the last section has passed, so on false it
    // still holds what it held before.
    image = BuildPackageImage(sections);
    return true;
}
