// Delayed calls and sequences against their timelines.

#include <gtest/gtest.h>

#include "../core/probe.h"
#include "engine/testing/harness.h"

using engine::testing::Harness;
using probe::Events;
using probe::Probe;

namespace {

// Probe writes its records through probe::sink, so the fixture points that at ev for the length of
// a test. The destructor body runs before the members are destroyed, which means the sink is
// already null while h takes its world down.
struct TimeTest : ::testing::Test {
    Events ev;
    Harness h;
    TimeTest() { probe::sink = &ev; }
    ~TimeTest() override { probe::sink = nullptr; }
    /// Frame numbers on which `what` was recorded, stepping `frames` frames.
    std::vector<uint64_t> frames_of(const std::string& what, int frames) {
        std::vector<uint64_t> out;
        for (int i = 0; i < frames; ++i) {
            // Clearing before each step ties a match to the frame just run. It also throws away
            // whatever was recorded earlier, so a caller that needs older events must read ev
            // first.
            ev.clear();
            h.step();
            for (auto& e : ev)
                if (e == what) out.push_back(h->clock().frame_count());
        }
        return out;
    }
};

TEST_F(TimeTest, WholeNumberOfFramesLandsOnThatFrame) {
    // Delays whose length is a whole number of 1/60 s frames, requested between frames
    // at frame 0: they run on exactly that frame, never one later by rounding.
    struct Row {
        float delay;
        uint64_t frame;
    };
    // 2.2f is stored slightly above 2.2, so 2.2f * 60 comes to a little over 132 and a plain
    // round-up would give 133. A delay of 0 requested at frame 0 cannot run before the next step,
    // hence frame 1.
    for (Row r : {Row{2.2f, 132}, Row{0.5f, 30}, Row{1.0f, 60}, Row{3.0f, 180}, Row{0.0f, 1}, Row{1.0f / 60.0f, 1}}) {
        Harness local;
        Events e;
        probe::sink = &e;
        auto& p = local.object("p").add_component<Probe>();
        p.invoke("Ping", r.delay);
        uint64_t ran = 0;
        // The limit of 400 frames lies well past the latest expected frame, 180. A call that never
        // runs leaves ran at 0, which no row expects.
        for (int i = 0; i < 400 && !ran; ++i) {
            local.step();
            if (std::find(e.begin(), e.end(), "p.Ping") != e.end()) ran = local->clock().frame_count();
        }
        EXPECT_EQ(ran, r.frame) << "delay " << r.delay;
    }
    probe::sink = &ev;
}

TEST_F(TimeTest, DueCallsRunByDueTimeThenRequestOrderAndAreNotMerged) {
    auto& p = h.object("p").add_component<Probe>();
    p.invoke("Pong", 0.5f);
    p.invoke("Ping", 0.25f);
    p.invoke("Ping", 0.5f);
    p.invoke("Pong", 0.5f);
    h.run_for(1.0f);
    Events calls;
    // Probe records its other hooks in the same list, so they are filtered out before the order is
    // compared.
    for (auto& e : ev)
        if (e == "p.Ping" || e == "p.Pong") calls.push_back(e);
    // The 0.25 s Ping comes first although it was requested second. The three calls due at 0.5 s
    // keep their request order, and both Pongs run because equal requests are not folded into one.
    EXPECT_EQ(calls, (Events{"p.Ping", "p.Pong", "p.Ping", "p.Pong"}));
}

TEST_F(TimeTest, ZeroDelayFromTriggerCallbackRunsSameFrameFromDelayedCallNextFrame) {
    engine::testing::Harness& hh = h;
    auto& zone = hh.object("zone");
    auto& col = zone.add_component<engine::BoxCollider>();
    col.is_trigger = true;
    auto& p = zone.add_component<Probe>();
    auto& other = hh.object("body");
    auto& oc = other.add_component<engine::BoxCollider>();
    other.add_component<engine::RigidBody>();
    int chained = 0;
    p.on = [&](Probe& self, const std::string& hook) {
        if (hook == "trigger_enter") self.invoke("Ping", 0.0f);
        // The counter lets just the first Ping ask for a Pong, so a repeated Ping could not add
        // further calls and blur the result.
        if (hook == "Ping" && chained++ == 0) self.invoke("Pong", 0.0f);
    };
    // One frame gets the start-up hooks out of the way. After the clear, the injected trigger is
    // the sole source of events.
    hh.step();
    ev.clear();
    // Injected between frames, like a physics step at the start of the next frame.
    hh.trigger_enter(oc, col);
    // Even a 0 s request does not run inside the callback that makes it: Ping is absent until a
    // frame is stepped.
    ASSERT_EQ(ev, (Events{"zone.trigger_enter"}));
    uint64_t f = hh->clock().frame_count();
    auto pings = frames_of("zone.Ping", 1);
    EXPECT_EQ(pings, (std::vector<uint64_t>{f + 1}));
    // Ping ran in f + 1 and asked for Pong from within the call phase, which puts Pong off to f +
    // 2. Had Pong run in f + 1 as well, the clear in frames_of would have dropped it and this list
    // would be empty.
    auto pongs = frames_of("zone.Pong", 2);
    EXPECT_EQ(pongs, (std::vector<uint64_t>{f + 2}));
}

TEST_F(TimeTest, DelayedCallsFromEveryPhase) {
    // A 0 s request from start/update runs in the same frame's call phase; from
    // late_update, in the next frame.
    auto& p = h.object("p").add_component<Probe>();
    std::string requested_in;
    p.on = [&](Probe& self, const std::string& hook) {
        // Clearing requested_in makes this one-shot. Otherwise the hook would request a new Ping
        // on each later frame and the frame list would grow.
        if (hook == requested_in) {
            self.invoke("Ping", 0.0f);
            requested_in.clear();
        }
    };
    struct Row {
        const char* phase;
        uint64_t offset;
    };
    for (Row r : {Row{"update", 0}, Row{"late_update", 1}}) {
        h.step();
        requested_in = r.phase;
        // The hook fires in the frame about to be stepped, so f is one past the current count.
        // Stepping three frames from there also shows that the Ping does not repeat.
        uint64_t f = h->clock().frame_count() + 1;
        auto ran = frames_of("p.Ping", 3);
        EXPECT_EQ(ran, (std::vector<uint64_t>{f + r.offset})) << r.phase;
    }
}

TEST_F(TimeTest, CallsStandStillAtTimeScaleZeroAndSurviveDeactivation) {
    auto& o = h.object("p");
    auto& p = o.add_component<Probe>();
    p.invoke("Ping", 1.0f);
    h.run_for(0.5f);
    h->clock().time_scale = 0;
    // 600 frames are 10 s at 1/60 s each, far beyond the half second the call still has to wait.
    // None of it counts while the scale is 0.
    h.step(600);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Ping"), 0);
    h->clock().time_scale = 1;
    // Deactivating the object does not drop its delayed calls, though it does stop its sequences.
    // The 0.5 s before the freeze and the 0.6 s here add up to 1.1 s, past the 1 s delay.
    o.set_active(false);
    h.run_for(0.6f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Ping"), 1);
}

TEST_F(TimeTest, CancelByNameAndAll) {
    auto& p = h.object("p").add_component<Probe>();
    p.invoke("Ping", 0.1f);
    p.invoke("Pong", 0.1f);
    EXPECT_TRUE(p.is_invoking("Ping"));
    p.cancel_invoke("Ping");
    EXPECT_FALSE(p.is_invoking("Ping"));
    h.run_for(0.2f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Ping"), 0);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Pong"), 1);
    p.invoke("Ping", 0.1f);
    p.invoke("Pong", 0.1f);
    // With no name given, the cancel is not tied to one method. ev is not cleared between the two
    // halves, so the final count of 0 for Ping covers the named cancel as well as this one.
    p.cancel_invoke();
    h.run_for(0.2f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Ping"), 0);
}

TEST_F(TimeTest, UnknownNamesWarnAndDoNothing) {
    auto& p = h.object("p").add_component<Probe>();
    p.invoke("Nope", 0.1f);
    p.start_sequence("Nada");
    h.run_for(0.2f);
    // The search text includes the quotation marks, so it matches the name as the warning quotes
    // it.
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning, "\"Nope\""), 1u);
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning, "\"Nada\""), 1u);
    EXPECT_EQ(h->scheduler().pending_calls(), 0u);
}

TEST_F(TimeTest, RemovedBehaviourNeverRunsItsCalls) {
    auto& o = h.object("p");
    auto& p = o.add_component<Probe>();
    p.invoke("Ping", 0.1f);
    p.start_sequence("Blink");
    // Both a call and a sequence are pending at this point. Two seconds is long enough for Ping
    // (0.1 s) and Blink1 (0.5 s) to have shown up had either survived. From here on the test reads
    // just ev and the scheduler, not o or p.
    h->destroy(o);
    h.run_for(2.0f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Ping"), 0);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Blink1"), 0);
    EXPECT_EQ(h->scheduler().pending_calls(), 0u);
    EXPECT_EQ(h->scheduler().running_sequences(), 0u);
}

TEST_F(TimeTest, SequenceRunsAtOnceThenOnGameTime) {
    auto& p = h.object("p").add_component<Probe>();
    ev.clear();
    p.start_sequence("Blink");
    // No frame has been stepped: start_sequence itself runs the body up to its first suspension.
    EXPECT_EQ(ev, (Events{"p.Blink0"}));
    // Half a second is 30 frames. Stepping 40 leaves the sequence ten frames into its second wait,
    // and the 100 frames at scale 0 must add nothing to that.
    EXPECT_EQ(frames_of("p.Blink1", 40), (std::vector<uint64_t>{30}));
    h->clock().time_scale = 0;
    h.step(100);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Blink2"), 0);
    h->clock().time_scale = 1;
    h.run_for(0.5f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Blink2"), 1);
    EXPECT_EQ(h->scheduler().running_sequences(), 0u);
}

TEST_F(TimeTest, WaitFrameResumesNextFrame) {
    auto& p = h.object("p").add_component<Probe>();
    h.step();
    p.start_sequence("Frames");
    // The sequence starts between frames, so its first one-frame wait ends in f + 1 and its second
    // in f + 2.
    uint64_t f = h->clock().frame_count();
    EXPECT_EQ(frames_of("p.F1", 1), (std::vector<uint64_t>{f + 1}));
    EXPECT_EQ(frames_of("p.F2", 1), (std::vector<uint64_t>{f + 2}));
}

TEST_F(TimeTest, StopByNameVersusDeactivationVersusDisabling) {
    struct Row {
        const char* how;
        bool blink2_runs;
    };
    // A sequence outlives disabling its behaviour but not deactivating its object. Stopping by a
    // different name shows that the name is really matched.
    for (Row r : {Row{"stop_by_name", false}, Row{"stop_other_name", true}, Row{"deactivate", false},
                  Row{"disable", true}, Row{"stop_all", false}}) {
        Harness local;
        Events e;
        probe::sink = &e;
        auto& o = local.object("p");
        auto& p = o.add_component<Probe>();
        p.start_sequence("Blink");
        // Blink1 runs at 0.5 s, so at 0.6 s the sequence is suspended in its second wait when the
        // row's action hits it.
        local.run_for(0.6f);
        std::string how = r.how;
        if (how == "stop_by_name") p.stop_sequence("Blink");
        if (how == "stop_other_name") p.stop_sequence("Frames");
        if (how == "deactivate") o.set_active(false);
        if (how == "disable") p.set_enabled(false);
        if (how == "stop_all") p.stop_all_sequences();
        if (how == "deactivate") o.set_active(true);  // reactivating does not resume it
        local.run_for(1.0f);
        EXPECT_EQ(std::count(e.begin(), e.end(), "p.Blink2") == 1, r.blink2_runs) << r.how;
    }
    probe::sink = &ev;
}

TEST_F(TimeTest, SequenceThatDeactivatesItsOwnObjectStopsSafely) {
    struct Self : engine::Behaviour {
        int after = 0;
        engine::Sequence Run() {
            co_await engine::wait_seconds(0.1f);
            // This call comes from inside the running coroutine, so the scheduler cannot free the
            // coroutine frame here without pulling it from under the code that is still executing.
            scene_object().set_active(false);
            ++after;  // runs to the next suspension, then the frame is freed
            co_await engine::wait_seconds(0.1f);
            ++after;
        }
        static void describe(engine::Schema<Self>& s) { s.sequence("Run", &Self::Run); }
    };
    auto& o = h.object("s");
    auto& s = o.add_component<Self>();
    s.start_sequence("Run");
    h.run_for(1.0f);
    // The first increment follows the deactivation directly; the second sits behind a wait that is
    // never resumed.
    EXPECT_EQ(s.after, 1);
    EXPECT_EQ(h->scheduler().running_sequences(), 0u);
}

TEST_F(TimeTest, StartingASequenceOnAnInactiveObjectWarns) {
    auto& o = h.object("p");
    auto& p = o.add_component<Probe>();
    o.set_active(false);
    p.start_sequence("Blink");
    EXPECT_TRUE(ev.empty() || std::count(ev.begin(), ev.end(), "p.Blink0") == 0);
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning, "inactive"), 1u);
    // The same through a delayed call that lands while the object is inactive.
    o.set_active(true);
    // invoke also takes the name of a sequence. The call outlives the deactivation, comes due at
    // 0.1 s and tries to start Blink, which is refused with a second warning.
    p.invoke("Blink", 0.1f);
    o.set_active(false);
    h.run_for(0.2f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Blink0"), 0);
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning, "inactive"), 2u);
}

TEST_F(TimeTest, MessagesReachEveryBehaviourThatHasTheMethod) {
    struct Other : engine::Behaviour {
        int pings = 0;
        void Ping() { ++pings; }
        static void describe(engine::Schema<Other>& s) { s.method("Ping", &Other::Ping); }
    };
    // It has no describe and so registers no methods; the message has to pass it by without
    // complaint.
    struct Plain : engine::Behaviour {};
    auto& o = h.object("p");
    o.add_component<Probe>();
    auto& other = o.add_component<Other>();
    o.add_component<Plain>();
    h->send_message(o, "Ping");
    // Unlike invoke with an unknown name, a message that nobody on the object handles logs no
    // warning.
    h->send_message(o, "Missing");
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "p.Ping"), 1);
    EXPECT_EQ(other.pings, 1);
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning), 0u);
}

}  // namespace
