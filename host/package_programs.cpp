#include "host/package_programs.h"

#include "common/call_counter.h"

namespace ku::host {

void RegisterPackagePrograms(pc::ProgramRegistry& registry) {
    registry.Register<ku::CallCounter>("CALLCNT");
}

}  // namespace ku::host
