// Text that came from outside the program (a router's reply, the FTP server, the settings file, a
// file name) goes on screen as the characters it holds. Qt reads a label or tooltip that looks
// like markup as rich text, where `<img src=...>` opens any file named, a FIFO or /dev/zero
// included; and it takes `&` in a menu entry or button for a shortcut mark. Labels showing such
// text are set to Qt::PlainText; where only rich text is possible, or a mark is read, these make
// the text safe.
#pragma once

#include <QString>

namespace tarvo {

// A menu entry or button caption: every `&` shown as itself.
inline QString MenuText(const QString &outside) {
    return QString(outside).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Rich text that shows exactly `outside`, line breaks and runs of blanks included: for the tray
// icon's tooltip, which a desktop's tray may read as markup whatever it looks like.
inline QString RichTextOf(const QString &outside) {
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + outside.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// A widget's tooltip: Qt takes it as rich text only when it holds a '<' (or "&lt;"), so only a
// text with '<' or '&' is turned into rich text that shows it as it is; any other is left as it
// reads.
inline QString ToolTipText(const QString &outside) {
    const bool markupLike =
        outside.contains(QLatin1Char('<')) || outside.contains(QLatin1Char('&'));
    return markupLike ? RichTextOf(outside) : outside;
}

// A window title: Qt drops a "[*]" from titles as the mark of unsaved changes, "[*][*]" shows
// one "[*]".
inline QString TitleText(const QString &outside) {
    return QString(outside).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace tarvo
