/*
 * Turns a polled line condition into what the user sees. ShowLine first disables every line
 * command, then re-enables the set the condition allows, sets the tray picture and caption, and
 * records the condition in state_.LinkState. For a connected line it stores the extended condition
 * and rebuilds the connection texts through UpdateConnectionInfo, so the caption can show the
 * global address.
 */
#include "line_indicators.h"

#include "connection_texts.h"

namespace tarvo {

void LineIndicators::enable(std::initializer_list<Command> commands, bool enabled) {
    for (Command c : commands)
        window_.setEnabled(c, enabled);
}

void LineIndicators::UpdateConnectionInfo() {
    state_.Info = MakeConnectionInfo(state_.CurrentCondition);
}

void LineIndicators::ShowLine(int condition, const std::optional<ConditionExRecord> &ex) {
    // Cleared here and set again only in the connected case, so every other condition leaves the
    // flag false.
    state_.LineUpFlag = false;
    // Disabling the whole set first lets each case name only what it allows; a command a case
    // leaves out stays disabled.
    enable({Command::CmdIN, Command::CmdOut, Command::CmdStart, Command::TrayRenzoku,
            Command::TrayConnect, Command::TrayDisconnect, Command::TrayGetIP, Command::TrayIPFTP,
            Command::TrayLocalIPFTP, Command::TrayEnd, Command::IpGetIP},
           false);

    switch (condition) {
    case LINE_OFF:
        trayIcon_.TraySetPicture(kTrayUnknown);
        enable({Command::TrayEnd}, true);
        window_.setCaption(QString());
        state_.LinkState = LINK_OFF;
        break;
    case LINE_IDLE:
        trayIcon_.TraySetPicture(kTrayIdle);
        // While a connect is under way, an idle line keeps the connect commands off, so no second
        // connect can be started.
        if (!state_.ConnectInProgress)
            enable({Command::CmdIN, Command::CmdStart, Command::TrayConnect, Command::TrayRenzoku,
                    Command::TrayEnd},
                   true);
        window_.setCaption(QString());
        state_.LinkState = LINK_IDLE;
        break;
    // The tray picture is left as the previous poll set it.
    case LINE_BUSY:
        enable({Command::TrayEnd}, true);
        window_.setCaption(QString());
        state_.LinkState = LINK_BUSY;
        break;
    case LINE_CONNECTED:
        trayIcon_.TraySetPicture(modules_.uploadBusy() ? kTrayUploading : kTrayConnected);
        // A connected line always comes with its extended condition; without one the texts of
        // the last connected poll stay.
        if (ex) state_.CurrentCondition = *ex;
        UpdateConnectionInfo();
        state_.LineUpFlag = true;
        enable({Command::CmdOut, Command::TrayDisconnect, Command::TrayEnd, Command::TrayGetIP,
                Command::TrayIPFTP, Command::TrayLocalIPFTP, Command::IpGetIP},
               true);
        window_.setCaption(state_.Info.GlobalIpText);
        state_.LinkState = LINK_CONNECTED;
        break;
    default:
        trayIcon_.TraySetPicture(kTrayUnknown);
        enable({Command::TrayEnd}, true);
        window_.setCaption(QString());
        state_.LinkState = LINK_UNKNOWN;
        break;
    }
}

} // namespace tarvo
