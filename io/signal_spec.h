// One signal of a signal file: the values of one port at every step.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {

// name is "t" (the time column, width 1), or a port: "u0", "y3", or, in a
// chain, the port qualified by its block: "Jackpos.u1", "Posjack.y0". In CSV
// a port is the columns <name>_0 .. <name>_<width-1> and the time the column
// t; in MAT each signal is one variable of steps x width (matVariableName).
struct SignalSpec {
    std::string name;
    std::size_t width = 0;

    bool isTime() const { return name == "t"; }
    friend bool operator==(const SignalSpec&, const SignalSpec&) = default;
};

// The MAT variable of a signal: the dot of a qualified name becomes an
// underscore, since a variable name is an identifier ("Jackpos.u1" is
// Jackpos_u1).
std::string matVariableName(std::string_view signal);

}  // namespace io
