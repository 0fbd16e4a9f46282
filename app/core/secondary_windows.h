#pragma once

namespace tarvo {

// The front end's windows beside the main one (the traffic monitor, About, the options dialog),
// as start-up, shutdown and a router search reach them. A front end without windows has none.
class SecondaryWindows {
  public:
    virtual ~SecondaryWindows() = default;
    virtual void clearMonitorShownFlag() = 0;
    virtual void stopTrafficMonitor() = 0;
    virtual void unloadSecondaryForms() = 0;
    // The options dialog's router list, when the dialog is open.
    virtual void fillRouterGrid() = 0;
};

} // namespace tarvo
