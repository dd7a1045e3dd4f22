#pragma once

#include <QString>

// What the playback engine needs of the window.
class IPlaybackView
{
public:
    virtual ~IPlaybackView() = default;

    // The user-interface text for a section and key of the loaded language.
    virtual QString LangText(const QString &section, const QString &key) const = 0;
    virtual void SetStartCaption(const QString &caption) = 0;
    virtual void SetClockText(const QString &text) = 0;
    virtual void SetNextText(const QString &text) = 0;
    // Enables or disables the editor panel and the File and Language menus together.
    virtual void SetEditingEnabled(bool enabled) = 0;
    // Refills every grid row from the list (RefreshGrid).
    virtual void RefreshGrid() = 0;
    // Repaints the whole grid, which reads the firing row and the fired flags.
    virtual void RepaintGrid() = 0;
};
