#pragma once

namespace quorvel {

// A state holder that keeps data of the signed-in session. Sign-out calls
// clearSessionData() on every registered holder (see SessionRegistry), so a
// holder only has to implement this to be cleared; loads still running when it
// is called must leave the holder empty when they finish (see LoadGeneration).
class SessionBound {
public:
    virtual ~SessionBound() = default;
    virtual void clearSessionData() = 0;
};

}  // namespace quorvel
