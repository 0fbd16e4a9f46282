#pragma once

#include "system_facts.h"

namespace tarvo {

// The PC as Windows reports it: GetVersionExA, GlobalMemoryStatus, the screen's device caps
// and the processor's name in the registry.
class Win32SystemFacts : public SystemFactsPort {
  public:
    SystemFacts read() const override;
};

// The Windows System Information program.
class Win32SystemInfoTool : public SystemInfoTool {
  public:
    bool start() override;
};

} // namespace tarvo
