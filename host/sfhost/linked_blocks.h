// The blocks linked into sfhost itself, compiled as generated code does and
// reached through their code-generation entries instead of a plug-in file.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "host/loader.h"

namespace sfhost {

// The names a PLUGIN operand may give instead of a .mexa64 path.
std::span<const std::string_view> linkedBlockNames();

// The linked-in block of that name, or null when there is none.
std::shared_ptr<const host::Plugin> linkedBlock(std::string_view name);

}  // namespace sfhost
