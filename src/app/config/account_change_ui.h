#pragma once

#include <QCoro/QCoroTask>

namespace norvel {

// What the wipe guard asks the user when another account signs in while the previous account's notes are
// not all in the cloud. The screen answers with a dialog; tests answer directly.
class AccountChangeUi
{
public:
    virtual ~AccountChangeUi() = default;

    // True erases the previous account's notes for the new one; false keeps them and signs the new
    // account out, so signing in with the previous one can still back them up. The counts are of its live
    // notes and of those in the trash that the cloud does not hold.
    [[nodiscard]] virtual QCoro::Task<bool> confirmAccountChange(int notesAtRisk, int trashedAtRisk) = 0;
    // Asked instead when a record of the last account names the account that signs in but cannot be
    // trusted: the notes may be its own. True erases them; false keeps them as this account's, which stays
    // signed in.
    [[nodiscard]] virtual QCoro::Task<bool> confirmEraseUnclaimedNotes(int notes) = 0;
};

} // namespace norvel
