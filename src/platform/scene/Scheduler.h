// Scheduled calls (run a behaviour's registered operation by name after a delay) and timed sequences,
// both on game time and both owned by a behaviour: they end when it is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Sequence.h"

namespace kestrel {

class Behaviour;
class Clock;

class Scheduler {
  public:
    explicit Scheduler(const Clock& clock) : clock_(clock) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Game time now, in seconds.
    double now() const;

    void invoke(Behaviour& owner, std::string operation, float delaySeconds);
    void cancelInvokes(const Behaviour& owner);
    bool hasInvoke(const Behaviour& owner, std::string_view operation) const;
    /// Runs the sequence until its first wait; keeps it if it waits.
    void start(Behaviour& owner, Sequence sequence);
    void stopSequences(const Behaviour& owner);
    /// Everything the behaviour owns ends (it is being destroyed).
    void forget(const Behaviour& owner);

    /// Runs the calls and resumes the sequences that are due at the current game time.
    void runDue();

    std::size_t pendingInvokes() const { return calls_.size(); }
    std::size_t runningSequences() const { return sequences_.size(); }

  private:
    struct Call {
        Behaviour* owner;
        std::string operation;
        double due;
        std::uint64_t order;
    };
    struct Running {
        Behaviour* owner;
        Sequence::Handle handle;
    };

    const Clock& clock_;
    std::vector<Call> calls_;
    std::vector<Running> sequences_;
    std::uint64_t nextOrder_ = 0;
};

} // namespace kestrel
