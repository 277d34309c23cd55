/*
 * Asks the user once about a server identity and applies the answer to the control. Trust stores
 * and pins the identity. Remove first asks for confirmation and then forgets the identity. Cancel
 * changes nothing. afterEachDialog runs after every dialog that settle shows, including its error
 * boxes. The result says whether a new connect is worth trying.
 */
#include "remote/IdentitySettling.h"

#include "platform/Dialogs.h"
#include "remote/Inet.h"
#include "remote/ServerIdentityText.h"

namespace IdentitySettling {

bool settle(Inet& control, const UnsettledIdentity& unsettled, const std::function<bool()>& abandoned,
            const std::function<void()>& afterEachDialog) {
    IdentityQuestion question = ServerIdentityText::question(unsettled);
    question.abandoned = abandoned;
    const IdentityAnswer answer = dialogs().askServerIdentity(question, nullptr);
    afterEachDialog();
    QString error;
    switch (answer) {
    case IdentityAnswer::Trust:
        // The return is true even when storing fails, because acceptIdentity has already pinned
        // the identity for this run.
        if (!control.acceptIdentity(unsettled.presented, &error))
            msgBox(QStringLiteral(
                       "The trusted identity could not be stored; it holds until the program ends: ") +
                       error,
                   MsgButtons::Ok, MsgIcon::Exclamation);
        afterEachDialog();
        return true;
    case IdentityAnswer::Remove:
        if (msgBox(ServerIdentityText::removalConfirmation(unsettled), MsgButtons::YesNo,
                   MsgIcon::Question) != MsgAnswer::Yes) {
            // A declined confirmation counts as no answer, so no connect is retried.
            afterEachDialog();
            return false;
        }
        afterEachDialog();
        if (!control.forgetIdentity(unsettled.presented, &error)) {
            msgBox(QStringLiteral("The stored identity could not be removed: ") + error, MsgButtons::Ok,
                   MsgIcon::Exclamation);
            afterEachDialog();
            return false;
        }
        // A retry follows only after the stored identity is really gone, so that the next connect
        // asks afresh.
        return true;
    case IdentityAnswer::Cancel:
        break;
    }
    return false;
}

} // namespace IdentitySettling
