#include "host/package_programs.h"

#include "common/call_counter.h"
#include "monitor/monitor.h"

namespace ku::host {

void RegisterPackagePrograms(pc::ProgramRegistry& registry) {
    registry.Register<ku::CallCounter>("CALLCNT");
    registry.Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
}

}  // namespace ku::host
