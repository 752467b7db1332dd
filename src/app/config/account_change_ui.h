#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace norvel {

// What the wipe guard asks the user when another account signs in while notes of other accounts are not
// all in the cloud, or when it cannot tell whose notes these are. The screen answers with a dialog; tests
// answer directly.
class AccountChangeUi
{
public:
    virtual ~AccountChangeUi() = default;

    // The notes a question is about.
    struct AtRisk
    {
        int notes = 0; // live notes
        int trashed = 0; // notes in the trash
        bool keptAside = false; // copies of a damaged note file kept aside
        QStringList titles; // of the notes counted, live first
    };

    // Notes of other accounts the cloud does not hold. True erases them for the new account; false keeps
    // them and signs the new account out, so signing in with their account can still back them up.
    [[nodiscard]] virtual QCoro::Task<bool> confirmAccountChange(AtRisk atRisk) = 0;

    // Notes whose account is in doubt (a record names the account signing in but cannot be trusted, or two
    // accounts changed them).
    enum class Claim {
        erase, // they go
        mine, // they become the signing-in account's, which stays signed in
        notMine, // everything stays and the account is signed out; also what closing the question answers
    };
    [[nodiscard]] virtual QCoro::Task<Claim> claimNotes(AtRisk atRisk) = 0;
};

} // namespace norvel
