#pragma once

class QWidget;

namespace norvel {

class ProviderContainer;

// Builds the help page the More tab pushes over the shell. One place to plug help and FAQ in.
class HelpSegment
{
public:
    static QWidget *create(ProviderContainer &container);
};

} // namespace norvel
