#pragma once

namespace norvel {

// How a request to sign in for cloud AI ended. The sign-in sheet closes with these values as ints, so
// the order is part of that exchange.
enum class SignInOutcome {
    signedIn, // the user signed in
    fellBack, // the user chose the on-device mode instead
    dismissed, // closed without a choice
};

} // namespace norvel
