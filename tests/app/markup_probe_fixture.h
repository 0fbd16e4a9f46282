// Outside text with markup in it, and a count of the opens of the picture it names. Rich text
// would show the tags as formatting and load the picture; plain text shows the characters and
// touches no file. The picture lies in a folder of the probe's own, made the working folder so
// that the name is short enough for a router's 32-byte fields. Its opens are counted by inotify:
// nothing is ever read from a FIFO or a device, so a fault cannot hang the test.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace tarvo::testing {

class MarkupProbe {
  public:
    MarkupProbe() : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder_.path());
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(QStringLiteral("p.png")));
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, "p.png", IN_OPEN), 0);
    }
    ~MarkupProbe() {
        ::close(fd_);
        QDir::setCurrent(previous_);
    }
    MarkupProbe(const MarkupProbe &) = delete;
    MarkupProbe &operator=(const MarkupProbe &) = delete;

    // 29 characters: fits a destination name.
    static QString text() { return QStringLiteral("<b>A</b>&amp;B&<img src=p.png>"); }

    // Paints `widget` as the screen would, then tells how often the picture was opened so far.
    int opensAfterPainting(QWidget &widget) {
        widget.adjustSize();
        (void)widget.grab();
        QCoreApplication::processEvents();
        return opens();
    }
    int opens() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->mask & IN_OPEN) ++opens_;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens_;
    }

  private:
    QTemporaryDir folder_;
    QString previous_;
    int fd_ = -1;
    int opens_ = 0;
};

} // namespace tarvo::testing
