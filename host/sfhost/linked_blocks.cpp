/*
 * Maps each of the two names Jackpos and Posjack to the code-generation entry of its block.
 * linkedBlock wraps the matching entry in a new host::Plugin on every call and returns null for
 * any other name.
 */
#include "linked_blocks.h"

#include <array>

// The code-generation entries of the two blocks (blocks_codegen).
extern "C" void Jackpos(SimStruct* S);
extern "C" void Posjack(SimStruct* S);

namespace sfhost {

namespace {

struct LinkedBlock {
    std::string_view name;
    host::RegistrationEntry entry;
};

constexpr std::array<LinkedBlock, 2> kLinkedBlocks{{{"Jackpos", &Jackpos}, {"Posjack", &Posjack}}};
// Kept in the same order as kLinkedBlocks, as a plain name list that linkedBlockNames can return
// as a span.
constexpr std::array<std::string_view, 2> kLinkedNames{"Jackpos", "Posjack"};

}  // namespace

std::span<const std::string_view> linkedBlockNames() { return kLinkedNames; }

std::shared_ptr<const host::Plugin> linkedBlock(std::string_view name)
{
    for (const LinkedBlock& block : kLinkedBlocks)
        if (block.name == name) return std::make_shared<const host::Plugin>(block.entry);
    return nullptr;
}

}  // namespace sfhost
