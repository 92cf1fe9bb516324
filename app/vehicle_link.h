#pragma once
// What the program uses of the vehicle package, in one place: the package is linked in
// once it has an implementation (the build probes for it), and runs without it before.

namespace engine {
class World;
}

namespace app {

/// Registers the vehicle package's types when it is linked in; false otherwise.
bool register_vehicle_package();

}  // namespace app
