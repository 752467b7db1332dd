#pragma once

namespace norvel {

// The generative-AI client. The root view copies the consent decision and the signed-in state into it;
// every cloud operation checks both before anything is sent.
class AiService
{
public:
    bool hasConsent = false;
    bool isSignedIn = false;
};

} // namespace norvel
