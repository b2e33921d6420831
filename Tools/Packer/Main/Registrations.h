// The reflected classes whose records the packer writes, registered exactly as the game does.
#pragma once

// Makes the Serialisable manager and its factory registry, then runs every registration function
// of the game's record types; undoes both when it goes.
class PackerTypes
{
public:
    PackerTypes();
    ~PackerTypes();
    PackerTypes(const PackerTypes&) = delete;
    PackerTypes& operator=(const PackerTypes&) = delete;
};
