/*
 * Enables six commands on the main window and sends them to the IP publisher. The two GetIP
 * entries copy the global address, the two GetLocalIP entries copy the local one, and the two tray
 * FTP entries upload page 0 or page 1. Any other command falls through, so other handlers can
 * share the same signal.
 */
#include "publish_commands.h"

#include "frm_main.h"
#include "ip_publisher.h"

namespace tarvo {

void ConnectPublishCommands(FrmMain &window, IpPublisher &publisher) {
    for (Command c : {Command::TrayGetIP, Command::TrayIPFTP, Command::TrayGetLocalIP,
                      Command::TrayLocalIPFTP, Command::IpGetIP, Command::IpGetLocalIP})
        window.setCommandAvailable(c, true);
    // The publisher is captured by reference, so it must stay alive as long as the window can emit
    // commandTriggered.
    QObject::connect(&window, &FrmMain::commandTriggered, &window, [&publisher](Command c) {
        switch (c) {
        case Command::TrayGetIP:
        case Command::IpGetIP:
            publisher.CopyGlobalIp();
            break;
        case Command::TrayGetLocalIP:
        case Command::IpGetLocalIP:
            publisher.CopyLocalIp();
            break;
        case Command::TrayIPFTP:
            publisher.UploadIpPage(0);
            break;
        case Command::TrayLocalIPFTP:
            publisher.UploadIpPage(1);
            break;
        default:
            break;
        }
    });
}

} // namespace tarvo
