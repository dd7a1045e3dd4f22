#pragma once

// What the tests and benchmarks that drive the running program from outside know of its
// main window: its title (as an xdotool pattern), where the Start and Stop buttons, the
// grid and the playback group sit below the menu bar (logical pixels), and the environments that
// start it in English and in Japanese.

#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

struct TWindowLayout
{
    static QString TitlePattern() { return QStringLiteral("^Voxtide ver 1\\.1\\.0$"); }

    static constexpr int ClientHeight = 582;  // the window below its menu bar
    static constexpr QPoint StartButtonCentre{84, 479};
    static constexpr QPoint StopButtonCentre{238, 479};
    static constexpr QPoint GridBlankSpot{500, 250};  // inside the event grid, below its rows
    static constexpr QRect PlaybackGroup{7, 439, 314, 72};

    static QProcessEnvironment English()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        return env;
    }

    static QProcessEnvironment Japanese()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ja"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
        return env;
    }
};
