#pragma once

class QWidget;

namespace norvel {

class ProviderContainer;

// Builds the More tab's settings segment (shown under the cloud sync card). One place to plug the
// settings tab in.
class SettingsSegment
{
public:
    static QWidget *create(ProviderContainer &container, QWidget *parent);
};

} // namespace norvel
