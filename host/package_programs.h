#pragma once
// The programs this PC knows by name: the command interpreter, the package's three programs and
// the small helpers. kupc and the end-to-end tests register them all through this one list.

#include "platform/program_registry.h"

namespace ku::host {

void RegisterPackagePrograms(pc::ProgramRegistry& registry);

}  // namespace ku::host
