// A simpler collector that counts the first "Coins"-tagged collider entering its object's trigger:
// one target, 100 points and one coin, logged as "hitting Coins................" with the coin count.
// It plays nothing and destroys nothing, and it never counts again (coinhitbool is never cleared).
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class CoinCollection : public Behaviour {
  public:
    /// Set by the first counted contact.
    bool coinhitbool = false;

    void onTriggerEnter(Collider& other) override;
};

} // namespace kestrel
