/*
 * Turns a parsed JSON scene into the binary package record of its node tree. BuildSceneRecord
 * checks the outer object, then hands the node list to a SceneWriter, whose Nodes and Node call
 * each other down the tree and append bytes depth first: a count, then per node its kind, name
 * hash, transform, kind values and child list. Checking and writing share one pass, so the order
 * of the calls is the record format. The first error fills the shared SourceError and false
 * travels back up through the callers.
 */
#include "Packer/SceneSource.h"

#include "Core/HashedName.h"
#include "Packer/RecordBytes.h"
#include "Render/SceneNode.h"

#include <cstring>
#include <limits>
#include <set>

namespace
{
struct KindInfo
{
    const char* name;
    std::set<std::string> members; // the kind's own, besides kind, name, transform and children
};

// The row index is the kind byte in the record and is cast to SceneNodeKind, so rows must keep
// that enum's order and reach kLastRecordedNodeKind. A member added here also needs a write in
// Node's switch to reach the record.
const KindInfo kKinds[] = {
    {"transform", {}},
    {"mesh", {"geometry", "materials"}},
    {"ambient_light", {"intensity", "colour"}},
    {"directional_light", {"intensity", "colour"}},
    {"point_light", {"intensity", "colour", "range", "attenuation"}},
    {"perspective_camera", {"near", "far", "field_of_view"}},
    {"perspective_look_at_camera", {}},
    {"orthographic_camera", {"near", "far", "width", "height"}},
    {"orthographic_look_at_camera", {}},
};

class SceneWriter
{
public:
    SceneWriter(const std::string& file, SourceError& error) : m_file(file), m_error(error) {}

    // The top list has depth 0 and each level of children adds one. An empty list passes at any
    // depth, so a node on the deepest permitted level may still carry an empty "children".
    bool Nodes(const SourceNode& list, uint32_t depth, std::vector<uint8_t>& out)
    {
        if (list.kind != SourceNode::Kind::Array)
        {
            return Fail(list.line, "\"nodes\" and \"children\" are arrays of nodes");
        }
        if (!list.elements.empty() && depth >= kMaxSceneRecordDepth)
        {
            return Fail(list.line, "nodes nest at most 64 levels deep");
        }
        PutU32(out, uint32_t(list.elements.size()));
        for (const SourceNode& node : list.elements)
        {
            if (!Node(node, depth, out))
            {
                return false;
            }
        }
        return true;
    }

private:
    bool Fail(int line, const std::string& text)
    {
        m_error = SourceError{m_file, line, text};
        return false;
    }

    bool Number(const SourceNode& node, float& value)
    {
        if (!node.IsNumber())
        {
            return Fail(node.line, "a number is expected");
        }
        float fitted = 0.0f;
        if (!ReadFloat(node, fitted))
        {
            return Fail(node.line, "the number does not fit a float");
        }
        value = fitted;
        return true;
    }

    // The member's numbers, or the defaults when it is absent.
    bool Numbers(const SourceNode& node, const char* key, std::vector<float> values, std::vector<uint8_t>& out)
    {
        // The number of defaults sets the shape: one means a bare number, several mean an array of
        // exactly that length. For "scale", with three defaults, [2, 2, 2] passes while 2 or [2,
        // 2] fails; a short array is not filled up from the defaults.
        const SourceNode* member = node.Find(key);
        if (member != nullptr)
        {
            if (values.size() == 1)
            {
                if (!Number(*member, values[0]))
                {
                    return false;
                }
            }
            else
            {
                if (member->kind != SourceNode::Kind::Array || member->elements.size() != values.size())
                {
                    return Fail(member->line, std::string("\"") + key + "\" is an array of " +
                                                  std::to_string(values.size()) + " numbers");
                }
                for (size_t i = 0; i < values.size(); ++i)
                {
                    if (!Number(member->elements[i], values[i]))
                    {
                        return false;
                    }
                }
            }
        }
        // Defaults are written out like given values, so a kind takes the same number of floats
        // whatever the source omits, and the record needs no presence flags.
        for (float v : values)
        {
            PutFloat(out, v);
        }
        return true;
    }

    // The line argument serves the report when the member is absent and has no line of its own.
    bool Name(const SourceNode* node, int line, const char* what, uint64_t& hash)
    {
        if (node == nullptr || node->kind != SourceNode::Kind::String || node->text.empty())
        {
            return Fail(node != nullptr ? node->line : line, std::string(what) + " is a non-empty string");
        }
        hash = HashText(node->text.c_str());
        return true;
    }

    bool Node(const SourceNode& node, uint32_t depth, std::vector<uint8_t>& out)
    {
        if (node.kind != SourceNode::Kind::Object)
        {
            return Fail(node.line, "a node is {\"kind\", \"name\", ...}");
        }
        const SourceNode* kind = node.Find("kind");
        int code = -1;
        for (int k = 0; k <= int(kLastRecordedNodeKind); ++k)
        {
            code = kind != nullptr && kind->text == kKinds[k].name ? k : code;
        }
        // code stays -1 when kind is null, so the first test guards the access in the second,
        // which turns away a non-string value whose text matches a kind name.
        if (code < 0 || kind->kind != SourceNode::Kind::String)
        {
            return Fail(kind != nullptr ? kind->line : node.line,
                        "\"kind\" is one of transform, mesh, ambient_light, directional_light, point_light, "
                        "perspective_camera, perspective_look_at_camera, orthographic_camera, "
                        "orthographic_look_at_camera");
        }
        // Unknown members are errors, so a misspelt "colour" or a "range" on an ambient_light
        // cannot quietly fall back to a default.
        for (const SourceMember& member : node.members)
        {
            const std::string& key = member.first;
            if (key != "kind" && key != "name" && key != "translation" && key != "rotation" && key != "scale" &&
                key != "children" && kKinds[code].members.count(key) == 0)
            {
                return Fail(member.second.line, "a " + std::string(kKinds[code].name) + " node has no \"" + key + "\"");
            }
        }
        uint64_t name = 0;
        if (!Name(node.Find("name"), node.line, "\"name\"", name))
        {
            return false;
        }
        out.push_back(uint8_t(code));
        PutU64(out, name);
        // The && chain runs left to right, which fixes the order: 3 + 4 + 3 = 10 floats. The
        // rotation default is the identity quaternion, w last.
        if (!Numbers(node, "translation", {0.0f, 0.0f, 0.0f}, out) ||
            !Numbers(node, "rotation", {0.0f, 0.0f, 0.0f, 1.0f}, out) ||
            !Numbers(node, "scale", {1.0f, 1.0f, 1.0f}, out))
        {
            return false;
        }
        bool ok = true;
        // Within a case the order of the calls is that kind's layout; swapping two changes the
        // format without any error here.
        switch (static_cast<SceneNodeKind>(code))
        {
        case SceneNodeKind::MeshInstance:
            ok = Mesh(node, out);
            break;
        case SceneNodeKind::AmbientLight:
        case SceneNodeKind::DirectionalLight:
            ok = Numbers(node, "intensity", {1.0f}, out) && Numbers(node, "colour", {1.0f, 1.0f, 1.0f}, out);
            break;
        case SceneNodeKind::PointLight:
            ok = Numbers(node, "intensity", {1.0f}, out) && Numbers(node, "colour", {1.0f, 1.0f, 1.0f}, out) &&
                 Numbers(node, "range", {1e30f}, out) && Numbers(node, "attenuation", {1.0f, 0.0f, 0.0f}, out);
            break;
        case SceneNodeKind::PerspectiveCamera:
            ok = Numbers(node, "near", {0.1f}, out) && Numbers(node, "far", {10000.0f}, out) &&
                 Numbers(node, "field_of_view", {0.78539819f}, out);
            break;
        case SceneNodeKind::OrthographicCamera:
            ok = Numbers(node, "near", {0.1f}, out) && Numbers(node, "far", {10000.0f}, out) &&
                 Numbers(node, "width", {2.0f}, out) && Numbers(node, "height", {2.0f}, out);
            break;
        default:
            break;
        }
        if (!ok)
        {
            return false;
        }
        // A missing "children" gives the same bytes as an empty array, a count of 0, so a finished
        // node ends with a child list either way.
        const SourceNode* children = node.Find("children");
        if (children == nullptr)
        {
            PutU32(out, 0);
            return true;
        }
        return Nodes(*children, depth + 1, out);
    }

    // Unlike the number members, both values are required. An empty materials array passes and
    // gives a count of 0.
    bool Mesh(const SourceNode& node, std::vector<uint8_t>& out)
    {
        uint64_t geometry = 0;
        if (!Name(node.Find("geometry"), node.line, "\"geometry\"", geometry))
        {
            return false;
        }
        const SourceNode* materials = node.Find("materials");
        if (materials == nullptr || materials->kind != SourceNode::Kind::Array)
        {
            return Fail(materials != nullptr ? materials->line : node.line,
                        "\"materials\" is an array of material names, one per triangle list");
        }
        PutU64(out, geometry);
        PutU32(out, uint32_t(materials->elements.size()));
        for (const SourceNode& material : materials->elements)
        {
            uint64_t hash = 0;
            if (!Name(&material, material.line, "a material", hash))
            {
                return false;
            }
            PutU64(out, hash);
        }
        return true;
    }

    // Both refer to the caller's objects, which must outlive the writer.
    const std::string& m_file;
    SourceError& m_error;
};
} // namespace

bool BuildSceneRecord(const std::string& file, const SourceNode& root, PackageRecord& record, SourceError& error)
{
    const SourceNode* group = root.Find("group");
    const SourceNode* name = root.Find("name");
    const SourceNode* nodes = root.Find("nodes");
    // The member count rejects strays: with name and nodes present the total must be 2, or 3 with
    // a group, so one extra member without a group gives 3 against 2 and fails.
    if (root.kind != SourceNode::Kind::Object || name == nullptr || name->kind != SourceNode::Kind::String ||
        name->text.empty() || (group != nullptr && group->kind != SourceNode::Kind::String) || nodes == nullptr ||
        root.members.size() != (group != nullptr ? 3u : 2u))
    {
        error = SourceError{file, root.line, "a scene is {\"name\", \"group\"?, \"nodes\": [...]}"};
        return false;
    }
    SceneWriter writer(file, error);
    // Built aside and moved in at the end, so a failed scene leaves record untouched.
    std::vector<uint8_t> bytes;
    if (!writer.Nodes(*nodes, 0, bytes))
    {
        return false;
    }
    // An absent group and an empty one both give id 0, without hashing.
    record.groupId = group != nullptr && !group->text.empty() ? HashText(group->text.c_str()) : 0;
    record.resourceId = HashText(name->text.c_str());
    record.bytes = std::move(bytes);
    return true;
}
