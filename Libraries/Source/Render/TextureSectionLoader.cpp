/*
 * Loads texture records one at a time in two steps. ReadRecord files a texture of size 0 × 0 and
 * starts an asynchronous read; OnTextureRead checks the header, sets the size and has the group
 * decode the bytes. Between the two, m_texture and m_buffer carry the record's state, so a second
 * read must not start before FinishRecord.
 */
#include "Render/TextureSectionLoader.h"

#include "Core/FileSystem.h"
#include "Core/PackageLoader.h"
#include "Render/Texture.h"
#include "Render/TextureImage.h"

#include <cinttypes>
#include <cstdio>

TextureSectionLoader::~TextureSectionLoader()
{
    m_texture = ResourceHandle();
}

void TextureSectionLoader::CreateGroup(uint64_t groupId)
{
    GetTextureManager()->GetOrCreateScopeTable(GetScopeId())->AddGroup(groupId, new TextureGroup(GetContext().device));
}

ResourceManager* TextureSectionLoader::GetManager()
{
    return GetTextureManager();
}

void TextureSectionLoader::ReadRecord(File* file)
{
    const DirectoryEntry& entry = GetCurrentEntry();
    auto* group = static_cast<TextureGroup*>(GetTextureManager()->GetGroup(GetScopeId(), entry.groupId));
    m_texture = group->CreateTexture(entry.resourceId, 0, 0);
    // BeginLoad sets m_buffer, so it must come before the read, which takes the pointer by value.
    group->BeginLoad(m_texture, &m_buffer, entry.dataSize);
    ReadFileAsync(file, m_buffer, entry.dataSize, MakeDelegate(this, &TextureSectionLoader::OnTextureRead));
}

void TextureSectionLoader::OnTextureRead(FileOperation* operation)
{
    const DirectoryEntry& entry = GetCurrentEntry();
    auto* group = static_cast<TextureGroup*>(GetTextureManager()->GetGroup(GetScopeId(), entry.groupId));
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadTextureImageInfo(m_buffer, entry.dataSize, width, height))
    {
        Refuse(entry);
    }
    // The size is the image's own, whatever size the texture of the graphics library gets.
    m_texture.Get<Texture>()->SetSize(width, height);
    // The member is cleared before the hand-over, so the loader keeps no pointer to the group's
    // buffer however the decoding ends.
    uint8_t* buffer = m_buffer;
    m_buffer = nullptr;
    if (!group->CreateTextureFromMemory(m_texture, buffer, entry.dataSize))
    {
        Refuse(entry);
    }
    FinishRecord(operation->GetFile());
}

void TextureSectionLoader::Refuse(const DirectoryEntry& entry)
{
    auto* group = static_cast<TextureGroup*>(GetTextureManager()->GetGroup(GetScopeId(), entry.groupId));
    // The texture without texels leaves the table first: nothing may find it half loaded.
    group->Destroy(entry.resourceId, m_texture);
    // Both ids print as exactly 16 digits, so the text takes 103 characters and its terminator.
    char what[160];
    std::snprintf(what, sizeof(what),
                  "The texture record 0x%016" PRIX64 " (group 0x%016" PRIX64 ") is not an image this program can read.",
                  entry.resourceId, entry.groupId);
    // Refuse never returns, so OnTextureRead needs no return after calling it.
    FailDamaged(what);
}

SectionLoader* CreateTextureSectionLoader(const PackageContext& context)
{
    return new TextureSectionLoader(context);
}

void RegisterTextureSectionLoader()
{
    TextureManager* manager = GetTextureManager();
    // Without a texture manager both registrations get null, which also replaces a loader
    // registered earlier.
    RegisterSectionLoader(kTextureSection, manager != nullptr ? &CreateTextureSectionLoader : nullptr);
    SetReferenceManager(ReferenceKind::Texture, manager);
}
